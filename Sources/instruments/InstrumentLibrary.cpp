/*
 * Builds the searchable, grouped list of instruments and piano voices and carries out the actions
 * of its rows on the stage. The free functions turn a song, a filter and a search into sections
 * and texts and keep no state of the view. InstrumentLibrary holds that state and runs refresh
 * after a change of it or a signal from the stage: groups() is flattened through row() into
 * LibraryRows, and only then is changed emitted, because several properties read the finished
 * rows. Actions that edit the song stop playback, take a snapshot, change a copy of the song and
 * set it back whole.
 */
#include "instruments/InstrumentLibrary.h"

#include <QUrl>

#include <algorithm>
#include <array>

#include "core/GuitarRig.h"
#include "core/Text.h"
#include "frame/ViewRegistry3.h"
#include "stage/SongEdits.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

namespace {

bool contains(const std::vector<std::int64_t>& list, std::int64_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The folded text an entry is searched in, both languages whatever the interface: made once, since the
// catalogue never changes.
const std::string& haystack(const LibraryItem& item) {
    static const auto table = [] {
        std::vector<std::string> plain;
        std::array<std::string, allPianoVoices.size()> voices;
        auto base = [](std::int64_t t) {
            const auto i = std::size_t(t);
            return cn()[i] + " " + en()[i] + " " + family(t, false) + " " + family(t, true);
        };
        for (std::int64_t t = 0; t < catalogueSize; ++t) plain.push_back(text::fold(base(t)));
        for (std::size_t v = 0; v < allPianoVoices.size(); ++v) {
            // Each voice's text starts with the piano's own names and families, so a search for
            // the piano finds every voice, while a voice title finds only the voices that contain
            // it.
            const PianoVoice voice = allPianoVoices[v];
            voices[v] = text::fold(base(0) + " " + std::string(title(voice, false)) + " " +
                                   std::string(title(voice, true)));
        }
        return std::pair{plain, voices};
    }();
    // The table is filled by position in allPianoVoices but read by the enum value, so the order
    // of that array must agree with the values of PianoVoice.
    if (item.piano) return table.second[std::size_t(*item.piano)];
    return table.first[std::size_t(item.t)];
}

// The query's words: trimmed and split at any white space (the ideographic space too), empty pieces
// dropped, each folded once.
std::vector<std::string> words(std::string_view search) {
    const QString query = QString::fromUtf8(search.data(), qsizetype(search.size())).trimmed();
    std::vector<std::string> out;
    qsizetype start = -1;
    // The loop runs one step past the last character and treats the end as a space, so the last
    // word is pushed like the others. For "ab  c" the word from 0 is closed at 2, the space at 3
    // does nothing, and the word from 4 is closed at 5. The size test comes first, so at() is not
    // called past the end.
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool space = i == query.size() || query.at(i).isSpace();
        if (space && start >= 0) {
            out.push_back(text::fold(query.mid(start, i - start).toStdString()));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

bool matches(const LibraryItem& item, const std::vector<std::string>& query) {
    const std::string& text = haystack(item);
    // An empty query matches every entry, and the words may occur in any order and inside longer
    // words.
    return std::all_of(query.begin(), query.end(),
                       [&](const std::string& word) { return text.find(word) != std::string::npos; });
}

std::string range(std::int64_t t) {
    const auto i = std::size_t(t);
    return pitch(low()[i]) + " \u2013 " + pitch(high()[i]);
}

const char* pick(bool english, const char* zh, const char* en) { return english ? en : zh; }

}  // namespace

std::string LibraryItem::id() const {
    std::string out = std::to_string(t);
    if (piano) out += raw(*piano);
    return out;
}

std::vector<std::string> libraryFamilies(bool english) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < catalogueSize; ++i) {
        const std::string& title = family(i, english);
        if (std::find(out.begin(), out.end(), title) == out.end()) out.push_back(title);
    }
    return out;
}

std::vector<LibrarySection> libraryGroups(const Song& song, std::string_view filter, std::string_view search,
                                          bool english) {
    const auto query = words(search);
    const bool used = filter == usedFilter;
    const bool pianos = filter == pianoFilter;
    // A leading '@' marks the special filters, so a family title must not begin with it. An '@'
    // filter other than the two known ones restricts nothing.
    const bool family_ = !filter.empty() && filter.front() != '@';
    std::vector<LibrarySection> out;
    for (std::int64_t n = 0; n < catalogueSize; ++n) {
        const std::string& fam = family(n, english);
        // Entries 0 to 4 count as used in every song; later ones only when the song lists them
        // among its extra tracks.
        if (used && n > 4 && !contains(song.extraTracks, n)) continue;
        if (pianos && n != 0) continue;
        // Titles are compared in the requested language, so the filter has to be a title from
        // libraryFamilies() with the same language flag.
        if (family_ && filter != fam) continue;
        std::vector<LibraryItem> candidates;
        // The piano is one row while browsing, but becomes one row per voice under the piano
        // filter or during a search, so that single voices can be found by title.
        const bool expanded = n == 0 && (pianos || !query.empty());
        if (expanded) {
            for (PianoVoice voice : allPianoVoices) candidates.push_back({0, voice});
        } else {
            candidates.push_back({n, std::nullopt});
        }
        if (!query.empty()) std::erase_if(candidates, [&](const LibraryItem& c) { return !matches(c, query); });
        if (candidates.empty()) continue;
        const std::string title = expanded ? pick(english, "钢琴音色", "Piano voices") : fam;
        // Sections are keyed by title, so a family that turns up again further on in the catalogue
        // joins its earlier section instead of opening a second one.
        auto section = std::find_if(out.begin(), out.end(), [&](const LibrarySection& s) { return s.id == title; });
        if (section == out.end()) {
            out.push_back({title, std::move(candidates)});
        } else {
            section->entries.insert(section->entries.end(), candidates.begin(), candidates.end());
        }
    }
    return out;
}

std::string libraryDetail(const LibraryItem& item, const Song& song, bool english) {
    if (item.piano) {
        // Only the song's own voice is marked; the other voices show the range of catalogue entry
        // 0, which they share.
        if (*item.piano == song.piano) return pick(english, "已选音色", "Current voice");
        return range(0);
    }
    switch (item.t) {
    case 0:
        return std::string(title(song.piano, english));
    case 1:
        return std::string(title(song.rig.source, english));
    case 3:
        return pick(english, "11 个击打区", "11 drum pads");
    case 4:
        return song.voice ? pick(english, "人声录音", "Recorded voice") : pick(english, "暂无录音", "No recording");
    // Entry 2 and the extra instruments have no special text and show their pitch range.
    default:
        return range(item.t);
    }
}

std::string libraryName(const LibraryItem& item, bool english) {
    if (item.piano) return std::string(title(*item.piano, english));
    // The voice is handled first, so this check guards only the catalogue index; outside it the
    // name is empty.
    if (item.t < 0 || item.t >= catalogueSize) return {};
    return english ? en()[std::size_t(item.t)] : cn()[std::size_t(item.t)];
}

std::string removalMessage(const Song& song, std::int64_t t, bool english) {
    // Counts the events of the song at the moment of the call, so the text has to be read again
    // after the song changes.
    const auto notes = std::count_if(song.events.begin(), song.events.end(), [&](const Note& n) { return n.t == t; });
    const std::string name = libraryName({t, std::nullopt}, english);
    if (english) return "Remove " + name + " and its " + std::to_string(notes) + " notes from this project.";
    return "将从当前作品移除“" + name + "”及其 " + std::to_string(notes) + " 个音符。";
}

// ---- Rows ----------------------------------------------------------------------------------------------

int LibraryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LibraryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= rows_.size()) return {};
    const Row& r = rows_[std::size_t(index.row())];
    switch (role) {
    case SectionRole: return r.section;
    case IdentityRole: return QString::fromStdString(r.item.id());
    case TrackRole: return int(r.item.t);
    case NameRole: return r.name;
    case DetailRole: return r.detail;
    case ModeledRole: return r.modeled;
    case AddedRole: return r.added;
    case SelectedRole: return r.selected;
    case AvailableRole: return r.available;
    case PreviewingRole: return r.previewing;
    // True only for the collapsed piano row, since rows of single voices carry a value in piano.
    case VoiceButtonRole: return r.item.t == 0 && !r.item.piano;
    // The same limits as in remove(): entries 0 to 4 never offer removal, nor does an instrument
    // that is not in the song.
    case RemoveButtonRole: return r.item.t > 4 && r.added;
    case MainTitleRole: return r.mainTitle;
    case MainSymbolRole: return r.mainSymbol;
    case MainLitRole: return !r.added;
    case PreviewLabelRole: return r.previewLabel;
    default: return {};
    }
}

QHash<int, QByteArray> LibraryRows::roleNames() const {
    return {{SectionRole, "section"},          {IdentityRole, "identity"},       {TrackRole, "track"},
            {NameRole, "name"},                {DetailRole, "detail"},           {ModeledRole, "modeled"},
            {AddedRole, "added"},              {SelectedRole, "selected"},       {AvailableRole, "available"},
            {PreviewingRole, "previewing"},    {VoiceButtonRole, "voiceButton"}, {RemoveButtonRole, "removeButton"},
            {MainTitleRole, "mainTitle"},      {MainSymbolRole, "mainSymbol"},   {MainLitRole, "mainLit"},
            {PreviewLabelRole, "previewLabel"}};
}

// Compares entries and sections only, not texts or flags. A view can then keep its delegates and
// scroll position when, say, just the selection moved; a model reset would throw them away.
void LibraryRows::assign(std::vector<Row> rows) {
    const bool sameEntries = rows.size() == rows_.size() &&
                             std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) {
                                 return a.item == b.item && a.section == b.section;
                             });
    if (!sameEntries) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Identical rows cause no signal. Two empty lists also end here, so the last index below is
    // never built from -1.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

// ---- The library ---------------------------------------------------------------------------------------

InstrumentLibrary::InstrumentLibrary(QObject* parent) : QObject(parent), rows_(this) {}

InstrumentLibrary::InstrumentLibrary(stage::Studio& studio, QObject* parent) : InstrumentLibrary(parent) {
    setStudioObject(&studio);
}

InstrumentLibrary::~InstrumentLibrary() {
    // Members are destroyed in reverse order, rows_ before links_. Dropping the links in the body
    // means refresh() is no longer connected to the stage once the rows are gone.
    links_.clear();
}

QObject* InstrumentLibrary::studioObject() const { return studio_.data(); }
stage::Studio* InstrumentLibrary::studio() const { return studio_.data(); }

void InstrumentLibrary::setStudioObject(QObject* studio) {
    // Null or an object of another type gives null here, which detaches the library: the new rows
    // are then empty.
    auto* stage = qobject_cast<stage::Studio*>(studio);
    if (stage == studio_) return;
    studio_ = stage;
    link();
    emit studioChanged();
    refresh();
}

void InstrumentLibrary::link() {
    // The links to the former stage must go first, or its signals would still run refresh() beside
    // those of the new one.
    links_.clear();
    if (!studio_) return;
    auto* s = studio_.data();
    links_.follow(s, {&stage::Studio::songChanged, &stage::Studio::trackChanged, &stage::Studio::enModeChanged,
                      &stage::Studio::silentChanged, &stage::Studio::micChanged}, this, &InstrumentLibrary::refresh);
}

void InstrumentLibrary::setSearch(std::string text) {
    if (text == search_) return;
    search_ = std::move(text);
    emit viewChanged();
    // The rows are replaced before listRestarted is emitted, so a view that returns to its top
    // does so on the new list. An unchanged text has already returned and leaves the scroll
    // position alone.
    refresh();
    emit listRestarted();
}

void InstrumentLibrary::setFilter(std::string text) {
    if (text == filter_) return;
    filter_ = std::move(text);
    emit viewChanged();
    refresh();
    emit listRestarted();
}

bool InstrumentLibrary::english() const { return studio_ && studio_->enMode(); }

std::vector<std::string> InstrumentLibrary::families() const { return libraryFamilies(english()); }

std::vector<LibrarySection> InstrumentLibrary::groups() const {
    if (!studio_) return {};
    return libraryGroups(studio_->song(), filter_, search_, english());
}

std::string InstrumentLibrary::detail(const LibraryItem& item) const {
    return studio_ ? libraryDetail(item, studio_->song(), english()) : std::string();
}

// Leaves section empty, because an entry does not know its group; refresh() fills it in. Without a
// stage only the item is set.
LibraryRows::Row InstrumentLibrary::row(const LibraryItem& item) const {
    LibraryRows::Row r;
    r.item = item;
    if (!studio_) return r;
    const Song& song = studio_->song();
    const bool en = english();
    r.added = contains(song.tracks(), item.t);
    // A voice row needs both the piano as current track and its voice in the song. The collapsed
    // piano row needs only the track.
    r.selected = studio_->track() == item.t && (!item.piano || *item.piano == song.piano);
    // Entry 4 can be previewed only when the song holds a recording; previewEntry() relies on this
    // flag.
    r.available = item.t != 4 || song.voice.has_value();
    r.previewing = auditioned_ && *auditioned_ == item.id();
    r.name = QString::fromStdString(libraryName(item, en));
    r.detail = QString::fromStdString(libraryDetail(item, song, en));
    r.modeled = modeled(item.t);
    r.mainTitle = QString::fromUtf8(r.selected ? pick(en, "当前", "Active")
                                    : r.added  ? pick(en, "选用", "Select")
                                               : pick(en, "添加", "Add"));
    r.mainSymbol = r.added ? QString() : QStringLiteral("plus");
    // The space before the name is part of the English text; the Chinese one is joined without
    // any.
    r.previewLabel = QString::fromUtf8(pick(en, "试听", "Preview ")) + r.name;
    return r;
}

void InstrumentLibrary::refresh() {
    std::vector<LibraryRows::Row> rows;
    for (const auto& section : groups()) {
        for (const auto& item : section.entries) {
            auto r = row(item);
            r.section = QString::fromStdString(section.id);
            rows.push_back(std::move(r));
        }
    }
    rows_.assign(std::move(rows));
    emit changed();
}

void InstrumentLibrary::preview(const LibraryItem& item) {
    if (!studio_) return;
    // Set before refresh(), since row() compares this id to mark the row as previewing. Only one
    // id is kept, so a new preview takes the mark from the former one.
    auditioned_ = item.id();
    emit viewChanged();
    refresh();
    studio_->auditionInstrument(item.t, item.piano);
}

void InstrumentLibrary::choose(const LibraryItem& item) {
    if (!studio_) return;
    stage::Studio& s = *studio_;
    s.stop(true, false);
    // At most one branch edits the song: a voice entry has t 0, so it cannot also be an instrument
    // to add. An entry already in place, or the collapsed piano row, takes no snapshot and is only
    // focused.
    if (item.piano && *item.piano != s.song().piano) {
        s.snapshot();
        Song song = s.song();
        song.piano = *item.piano;
        s.setSong(std::move(song));
    } else if (item.t > 4 && !contains(s.song().tracks(), item.t)) {
        // The snapshot has to precede setSong(), so that the undo step holds the song as it was.
        s.snapshot();
        Song song = s.song();
        stage::toggle(song, item.t);
        s.setSong(std::move(song));
    }
    focus(item.t);
    s.setMode(0);
    s.setSheet("");
}

void InstrumentLibrary::remove(std::int64_t t) {
    // This check matters because choose() uses the same toggle() to add: called for an instrument
    // that is not in the song, it would add it instead of removing it.
    if (!studio_ || t < 5 || !contains(studio_->song().extraTracks, t)) return;
    stage::Studio& s = *studio_;
    s.stop(true, false);
    s.snapshot();
    Song song = s.song();
    stage::toggle(song, t);
    s.setSong(std::move(song));
    // Stays on the current track unless that is the one removed, in which case the piano, track 0,
    // takes over.
    focus(s.track() != t ? s.track() : 0);
    auditioned_.reset();
    emit viewChanged();
    refresh();
}

void InstrumentLibrary::focus(std::int64_t t) {
    if (!studio_) return;
    stage::Studio& s = *studio_;
    s.select(t, s.bar());
    const auto tracks = s.song().tracks();
    const auto at = std::find(tracks.begin(), tracks.end(), t);
    // Scrolls so that the track comes fifth, or leaves the strip at its start for the first five:
    // position 7 gives page 3, while position 2 gives max(0, -2) = 0. A track that is not in the
    // song also gives 0.
    s.setPage(at == tracks.end() ? 0 : std::max(0, int(at - tracks.begin()) - 4));
}

void InstrumentLibrary::askRemoval(std::int64_t t) {
    // Stored unchecked, since remove() ignores a number that cannot be removed. Both signals are
    // needed: removal is announced by viewChanged, its text by changed.
    removal_ = t;
    emit viewChanged();
    emit changed();
}

void InstrumentLibrary::dismissRemoval() {
    if (!removal_) return;
    removal_.reset();
    emit viewChanged();
    emit changed();
}

void InstrumentLibrary::confirmRemoval() {
    // Copied first, as remove() emits signals and a handler that dismisses the question would
    // clear removal_. The closing dismissRemoval() then finds nothing to do.
    const auto t = removal_;
    if (t) remove(*t);
    dismissRemoval();
}

void InstrumentLibrary::disappear() {
    if (left_) return;
    left_ = true;
    // Without a preview from this library nothing is stopped, so closing the panel leaves other
    // playback running. left_ is never set back, so later calls do nothing for the life of the
    // object.
    if (auditioned_ && studio_) studio_->stop(true, false);
}

QStringList InstrumentLibrary::familyList() const {
    QStringList out;
    for (const auto& f : families()) out << QString::fromStdString(f);
    return out;
}

QVariantMap InstrumentLibrary::sectionCounts() const {
    QVariantMap out;
    // A section not yet in the map reads as 0, so its first row makes 1. The map is sorted by
    // title, not in list order.
    for (const auto& r : rows_.rows()) out[r.section] = out.value(r.section).toInt() + 1;
    return out;
}

int InstrumentLibrary::sectionTotal() const { return int(sectionCounts().size()); }

bool InstrumentLibrary::silent() const { return studio_ && studio_->silent(); }

QString InstrumentLibrary::countText() const {
    // Counts the whole catalogue, whatever the filter and the search leave in the list.
    return QString::number(qsizetype(cn().size())) + QString::fromUtf8(pick(english(), " 个声部", " instruments"));
}

QString InstrumentLibrary::groupLabel() const {
    // A special filter shows the general label, so its '@' name never reaches the interface; a
    // family filter is itself the title to show.
    if (filter_.empty() || filter_.front() == '@') return QString::fromUtf8(pick(english(), "分组", "Group"));
    return filterText();
}

QString InstrumentLibrary::removalTitle() const { return QString::fromUtf8(pick(english(), "移除声部？", "Remove track?")); }

QString InstrumentLibrary::removalText() const {
    if (!removal_ || !studio_) return {};
    return QString::fromStdString(removalMessage(studio_->song(), *removal_, english()));
}

void InstrumentLibrary::previewEntry(int row) {
    // The row number comes from QML and may be older than the last refresh, so it is checked
    // against the rows as they are now.
    if (row < 0 || std::size_t(row) >= rows_.rows().size()) return;
    // A copy: the rows are rebuilt while the action runs.
    const LibraryRows::Row r = rows_.rows()[std::size_t(row)];
    if (r.available) preview(r.item);
}

void InstrumentLibrary::chooseEntry(int row) {
    if (row < 0 || std::size_t(row) >= rows_.rows().size()) return;
    // Copied for the same reason as in previewEntry(). Availability is not tested here: the voice
    // track can be chosen without a recording, though not previewed.
    const LibraryItem item = rows_.rows()[std::size_t(row)].item;
    choose(item);
}

void InstrumentLibrary::showVoices() {
    setFilter(std::string(pianoFilter));
    // Clears the search as well, or its words would go on hiding voices. Each setter refreshes
    // only if its text changed, so a repeated call does nothing.
    setSearch("");
}

void InstrumentLibrary::showAll() {
    // With both texts empty the full catalogue returns, the piano collapsed to one row.
    setFilter("");
    setSearch("");
}

void InstrumentLibrary::showPianos() { showVoices(); }

void InstrumentLibrary::close() {
    if (studio_) studio_->setSheet("");
}

void registerLibraryViews() {
    auto& registry = frame::ViewRegistry3::shared();
    // The paths name QML files inside the resource module, so a file that is renamed or moved
    // there has to be changed here too.
    registry.add(QStringLiteral("InstrumentLibrary"),
                 QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Instruments/InstrumentLibrary.qml")),
                 {{"studio", "QtObject"}});
    registry.add(QStringLiteral("TakeInsert3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Instruments/TakeInsert3.qml")),
                 {{"studio", "QtObject"}, {"desk", "QtObject"}});
}

}  // namespace quillmar::instrument
