#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

signals:
    void changed();

private:
    std::filesystem::path folder() const;
    void restore(const Item& item, std::string text);
    bool publish(std::vector<Item> list, const Uuid& selected, const std::optional<std::string>& writing);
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
    QTimer timer_;
};

}  // namespace quillmar::patterns
