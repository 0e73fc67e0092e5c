#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QVariantList>
#include <QVariantMap>

#include "core/CommandLedger3.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "patterns/StrudelPosition3.h"

namespace quillmar::patterns {

// The pattern drafts of the open project, kept on disk beside the project: up to eight per project in
// "<root>/<PROJECT-UUID>/", an "index.plist" and one "<UUID>.strudel" text file per saved draft. A changed
// text goes to a new file, then the index names it, and the old file is deleted last, so an interrupted
// save always leaves a valid pair. The store never throws: failures set `error` (and `needsExport` for
// storage). Main thread only.
class StrudelDrafts3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ qtext WRITE setQText NOTIFY changed)
    Q_PROPERTY(int bar READ qbar WRITE setQBar NOTIFY changed)
    Q_PROPERTY(int cycles READ qcycles WRITE setQCycles NOTIFY changed)
    Q_PROPERTY(QString name READ qname NOTIFY changed)
    Q_PROPERTY(QString selected READ qselected NOTIFY changed)
    Q_PROPERTY(int count READ qcount NOTIFY changed)
    Q_PROPERTY(bool needsExport READ needsExport NOTIFY changed)
    Q_PROPERTY(bool storageBlocked READ storageBlocked NOTIFY changed)
    Q_PROPERTY(QString error READ qerror NOTIFY changed)
    // The selected draft's saved caret, selection and scroll: {location, length, scrollY}.
    Q_PROPERTY(QVariantMap position READ qposition NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString undoLabel READ qundoLabel NOTIFY changed)
    Q_PROPERTY(QString redoLabel READ qredoLabel NOTIFY changed)
    // One map per draft in list order: "id", "name", "selected".
    Q_PROPERTY(QVariantList drafts READ qdrafts NOTIFY changed)

public:
    static constexpr std::string_view folderName = "Quillmar-Strudel-Drafts-v1";
    static constexpr int maximumDrafts = 8;
    static constexpr std::size_t maximumIndex = 65'536;
    static constexpr int autosaveMilliseconds = 650;
    static const std::string& example();

    struct Origin {
        document::StrudelBinding3 binding;
        std::string sourceHash;
        friend bool operator==(const Origin&, const Origin&) = default;
    };
    struct Item {
        Uuid id;
        std::string name;
        std::int64_t bar = 0;
        std::int64_t cycles = 1;
        std::optional<Uuid> sourceID;
        std::optional<Origin> origin;
        StrudelPosition3 position;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Index {
        std::vector<Item> items;
        Uuid selected;
        std::string encode() const;  // the binary property list
        // Throws for anything but a well-formed index (UUIDs in canonical form only).
        static Index decode(std::string_view data);
    };

    // One undoable change of the draft list, stored as the change that undoes the user's action.
    struct InsertEdit {
        Item item;
        std::string text;
        std::size_t index = 0;
        friend bool operator==(const InsertEdit&, const InsertEdit&) = default;
    };
    struct RemoveEdit {
        Uuid id;
        Uuid activate;
        friend bool operator==(const RemoveEdit&, const RemoveEdit&) = default;
    };
    struct RenameEdit {
        Uuid id;
        std::string name;
        friend bool operator==(const RenameEdit&, const RenameEdit&) = default;
    };
    struct BarEdit {
        Uuid id;
        std::int64_t bar = 0;
        friend bool operator==(const BarEdit&, const BarEdit&) = default;
    };
    struct CyclesEdit {
        Uuid id;
        std::int64_t cycles = 1;
        friend bool operator==(const CyclesEdit&, const CyclesEdit&) = default;
    };
    using Edit = std::variant<InsertEdit, RemoveEdit, RenameEdit, BarEdit, CyclesEdit>;
    static constexpr std::int64_t historyLimit = 40;

    // The file operations of a save; tests replace them to fail or to record the order.
    struct FileOps {
        std::function<void(const std::filesystem::path&)> makeFolder;
        std::function<void(const std::filesystem::path&, std::string_view)> writeNew;
        std::function<void(const std::filesystem::path&, std::string_view)> write;
        std::function<void(const std::filesystem::path&)> remove;
        static FileOps real();
    };

    // A draft name as the store keeps it: controls become spaces, trimmed, at most 48 characters, and
    // empty when over 512 bytes.
    static std::string normalizedName(std::string_view name);
    // `base` when no name in `taken` is the same text, else its first 45 characters followed by " 2",
    // " 3", … whichever is free first.
    static std::string uniqueName(const std::string& base, const std::vector<std::string>& taken);

    explicit StrudelDrafts3(std::filesystem::path directory, QObject* parent = nullptr);
    // The store of the studio: the drafts folder in the user's data folder.
    static std::filesystem::path defaultDirectory();

    void setFileOps(FileOps ops) { ops_ = std::move(ops); }

    void load(const document::Opus& project, std::int64_t bar);
    Q_INVOKABLE void flush();
    void schedule();

    const std::string& text() const noexcept { return text_; }
    void setText(std::string text);
    std::int64_t bar() const noexcept { return bar_; }
    void setBar(std::int64_t bar);
    std::int64_t cycles() const noexcept { return cycles_; }
    void setCycles(std::int64_t cycles);
    const StrudelPosition3& position() const noexcept { return position_; }
    void setPosition(const StrudelPosition3& position);

    const std::vector<Item>& items() const noexcept { return items_; }
    const Uuid& selected() const noexcept { return selected_; }
    std::string name() const;
    bool needsExport() const noexcept { return needsExport_; }
    bool storageBlocked() const noexcept { return storageBlocked_; }
    const std::string& error() const noexcept { return error_; }
    bool dirty() const noexcept { return dirty_; }
    // The pending autosave; tests fire it instead of waiting.
    QTimer& autosave() noexcept { return timer_; }

    std::optional<std::size_t> current() const;
    std::optional<std::string> body(const Item& item) const;

    // ---- Draft list edits (undoable through the store's own history) ----

    // Adds a draft at the end and selects it; the name goes through the name rules and is made unique.
    void insert(const std::string& text, const std::string& name, std::optional<std::int64_t> bar = std::nullopt,
                std::optional<std::int64_t> cycles = std::nullopt, std::optional<Origin> origin = std::nullopt);
    // Adds a draft from a pattern file chosen by the user.
    void open(const std::filesystem::path& file);
    // Adds a draft from the project: its stored pattern source with `original`, else its notes as text.
    void copy(const document::Opus& project, bool original);
    void rename(const std::string& name);
    void remove();
    // Not an undo step.
    void select(const Uuid& id);
    // Undo (false) or redo (true) one step.
    Q_INVOKABLE void step(bool forward);
    bool canUndo() const { return projectID_ && !storageBlocked_ && !history_.past.empty(); }
    bool canRedo() const { return projectID_ && !storageBlocked_ && !history_.future.empty(); }
    std::string undoLabel() const;
    std::string redoLabel() const;
    const CommandLedger3<Edit>& history() const noexcept { return history_; }

    // Whether writing the selected draft into `project` should update the tracks it is linked to.
    bool prefersUpdate(const document::Opus& project) const;
    // Records the link after the selected draft was written into `project` as its pattern.
    void rememberCommit(const document::Opus& project);

    Q_INVOKABLE void insertText(const QString& text, const QString& name) { insert(text.toStdString(), name.toStdString()); }
    Q_INVOKABLE void insertExample();
    Q_INVOKABLE void renameTo(const QString& name) { rename(name.toStdString()); }
    Q_INVOKABLE void removeSelected() { remove(); }
    Q_INVOKABLE void selectId(const QString& id);
    Q_INVOKABLE void openPath(const QString& path) { open(path.toStdString()); }
    // An editor's position for the draft it was built for; dropped when another draft is selected by then.
    Q_INVOKABLE void savePosition(const QString& draft, double location, double length, double scrollY);
    // The user has seen the error.
    Q_INVOKABLE void clearError();

signals:
    void changed();

private:
    std::filesystem::path folder() const;
    void restore(const Item& item, std::string text);
    bool publish(std::vector<Item> list, const Uuid& selected, const std::optional<std::string>& writing);
    std::optional<std::string> source(const Item& item);
    std::optional<Edit> apply(const Edit& edit);
    void record(Edit edit);
    std::string actionLabel(const Edit* edit, bool redo) const;
    void unreadable();
    void say(const char* en, const char* zh);

    QString qtext() const { return QString::fromStdString(text_); }
    void setQText(const QString& t) { setText(t.toStdString()); }
    int qbar() const { return static_cast<int>(bar_); }
    void setQBar(int b) { setBar(b); }
    int qcycles() const { return static_cast<int>(cycles_); }
    void setQCycles(int c) { setCycles(c); }
    QString qname() const { return QString::fromStdString(name()); }
    QString qselected() const { return QString::fromStdString(selected_.text()); }
    int qcount() const { return static_cast<int>(items_.size()); }
    QString qerror() const { return QString::fromStdString(error_); }
    QVariantMap qposition() const;
    QString qundoLabel() const { return QString::fromStdString(undoLabel()); }
    QString qredoLabel() const { return QString::fromStdString(redoLabel()); }
    QVariantList qdrafts() const;

    std::filesystem::path directory_;
    FileOps ops_ = FileOps::real();
    std::optional<Uuid> projectID_;
    std::int64_t lastBar_ = 0;
    bool restoring_ = false;
    bool dirty_ = false;
    bool codeChanged_ = false;
    bool storageBlocked_ = false;
    bool needsExport_ = false;
    std::string error_;
    std::vector<Item> items_;
    Uuid selected_ = Uuid::make();
    std::string text_;
    std::int64_t bar_ = 0;
    std::int64_t cycles_ = 1;
    StrudelPosition3 position_;
    CommandLedger3<Edit> history_{historyLimit};
    QTimer timer_;
};

}  // namespace quillmar::patterns
