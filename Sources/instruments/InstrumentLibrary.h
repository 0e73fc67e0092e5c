#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Catalogue.h"
#include "core/Song.h"

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// One entry of the library: a catalogue instrument, or one voice of the piano (then `t` is 0).
struct LibraryItem {
    std::int64_t t = 0;
    std::optional<PianoVoice> piano;

    // "12", "0concert".
    std::string id() const;

    friend bool operator==(const LibraryItem&, const LibraryItem&) = default;
};

// One group of the list, named by its title.
struct LibrarySection {
    std::string id;
    std::vector<LibraryItem> entries;

    friend bool operator==(const LibrarySection&, const LibrarySection&) = default;
};

// The filters that are not family titles.
inline constexpr std::string_view usedFilter = "@used";
inline constexpr std::string_view pianoFilter = "@piano";

// The family titles of the whole catalogue in that language, in order of first appearance.
std::vector<std::string> libraryFamilies(bool english);

// The list after `filter` and `search` over the song's tracks: sections in order of their first entry,
// entries in catalogue order. Every word of the search must occur in the names and families of an entry in
// both languages, compared by the program's case fold; there are no patterns, only containment.
std::vector<LibrarySection> libraryGroups(const Song& song, std::string_view filter, std::string_view search,
                                          bool english);

// The secondary text of a row: the current voice, the guitar's source, the pads, the recording, or the
// pitch range "E1 – G4".
std::string libraryDetail(const LibraryItem& item, const Song& song, bool english);

// The shown name of an entry: the voice's title, else the instrument's name.
std::string libraryName(const LibraryItem& item, bool english);

// The question before catalogue instrument `t` is removed, naming its notes in the song now.
std::string removalMessage(const Song& song, std::int64_t t, bool english);

// The rows of the library as QML lists them: one row per entry, with the section title as the section
// role, so pinned section headers come from the list itself.
class LibraryRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SectionRole = Qt::UserRole + 1,
        IdentityRole,
        TrackRole,
        NameRole,
        DetailRole,
        ModeledRole,
        AddedRole,
        SelectedRole,
        AvailableRole,
        PreviewingRole,
        VoiceButtonRole,
        RemoveButtonRole,
        MainTitleRole,
        MainSymbolRole,
        MainLitRole,
        PreviewLabelRole,
    };

    struct Row {
        LibraryItem item;
        QString section;
        QString name;
        QString detail;
        bool modeled = false;
        bool added = false;
        bool selected = false;
        bool available = true;
        bool previewing = false;
        QString mainTitle;
        QString mainSymbol;
        QString previewLabel;

        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows: the same entries are updated in place, other entries rebuild the list.
    void assign(std::vector<Row> rows);
    const std::vector<Row>& rows() const noexcept { return rows_; }

private:
    std::vector<Row> rows_;
};

// The instrument library over the stage model: the filter, the search, the pending removal and the last
// preview, and every action of its rows. Each change of the song is one undo step of the stage.
class InstrumentLibrary : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(InstrumentLibraryState)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY viewChanged)
    Q_PROPERTY(QString filter READ filterText WRITE setFilterText NOTIFY viewChanged)
    Q_PROPERTY(int removal READ removalIndex NOTIFY viewChanged)
    Q_PROPERTY(QString auditioned READ auditionedText NOTIFY viewChanged)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(QStringList families READ familyList NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    Q_PROPERTY(QVariantMap sectionCounts READ sectionCounts NOTIFY changed)
    Q_PROPERTY(int sectionTotal READ sectionTotal NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool silent READ silent NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString groupLabel READ groupLabel NOTIFY changed)
    Q_PROPERTY(QString removalTitle READ removalTitle NOTIFY changed)
    Q_PROPERTY(QString removalText READ removalText NOTIFY changed)

public:
    explicit InstrumentLibrary(QObject* parent = nullptr);
    explicit InstrumentLibrary(stage::Studio& studio, QObject* parent = nullptr);
    ~InstrumentLibrary() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    stage::Studio* studio() const;

    const std::string& search() const noexcept { return search_; }
    void setSearch(std::string text);
    const std::string& filter() const noexcept { return filter_; }
    void setFilter(std::string text);
    const std::optional<std::int64_t>& removal() const noexcept { return removal_; }
    const std::optional<std::string>& auditioned() const noexcept { return auditioned_; }

    bool english() const;
    std::vector<std::string> families() const;
    std::vector<LibrarySection> groups() const;

    // ---- Rows and actions ---------------------------------------------------------------------------
    LibraryRows::Row row(const LibraryItem& item) const;
    std::string detail(const LibraryItem& item) const;
    // Plays the entry's short figure on the live engine and lights its button.
    void preview(const LibraryItem& item);
    // Adds the entry or makes it current, then closes the library.
    void choose(const LibraryItem& item);
    // Removes an added extra instrument; fixed tracks and instruments not added are ignored.
    void remove(std::int64_t t);
    // Selects the track on the stage and scrolls the track strip to it.
    void focus(std::int64_t t);
    // The remove button: asks before removing.
    void askRemoval(std::int64_t t);
    // The alert went away, by either button or otherwise.
    void dismissRemoval();
    // The panel went away: a preview still sounding is stopped, once.
    void disappear();

    // For QML.
    QString searchText() const { return QString::fromStdString(search_); }
    void setSearchText(const QString& text) { setSearch(text.toStdString()); }
    QString filterText() const { return QString::fromStdString(filter_); }
    void setFilterText(const QString& text) { setFilter(text.toStdString()); }
    int removalIndex() const { return removal_ ? int(*removal_) : -1; }
    QString auditionedText() const { return auditioned_ ? QString::fromStdString(*auditioned_) : QString(); }
    QStringList familyList() const;
    QObject* rowsObject() { return &rows_; }
    LibraryRows& rowModel() noexcept { return rows_; }
    QVariantMap sectionCounts() const;
    int sectionTotal() const;
    bool empty() const { return rows_.rows().empty(); }
    bool silent() const;
    QString countText() const;
    QString groupLabel() const;
    QString removalTitle() const;
    QString removalText() const;

    Q_INVOKABLE void previewEntry(int row);
    Q_INVOKABLE void chooseEntry(int row);
    Q_INVOKABLE void askRemovalOf(int t) { askRemoval(t); }
    Q_INVOKABLE void confirmRemoval();
    Q_INVOKABLE void cancelRemoval() { dismissRemoval(); }
    Q_INVOKABLE void showVoices();
    Q_INVOKABLE void showAll();
    Q_INVOKABLE void showPianos();
    Q_INVOKABLE void close();
    Q_INVOKABLE void leave() { disappear(); }

signals:
    void studioChanged();
    void viewChanged();
    void changed();
    // The filter or the search changed: the list starts again at its top.
    void listRestarted();

private:
    void link();
    void refresh();

    QPointer<stage::Studio> studio_;
    frame::Links3 links_;
    std::string search_;
    std::string filter_;
    std::optional<std::int64_t> removal_;
    std::optional<std::string> auditioned_;
    bool left_ = false;
    LibraryRows rows_;
};

void registerLibraryViews();

}  // namespace quillmar::instrument
