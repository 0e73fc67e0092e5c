/*
 * Turns the window's size and state into flags, sizes, tab lists and texts, keeping nothing
 * between calls. classes() sorts the window by size first, and both standard() and dock() call it,
 * so given the same input they agree on pairing and on where the status goes. standard() picks a
 * wanted editor height and a minimum, then leaves the final height to frame::StudioLayout3. The
 * drag and step functions produce heights that can come back later as stored preferences.
 */
#include "StudioLayoutModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "frame/StudioLayout3.h"

namespace quillmar::window {

namespace {

// visibleTabs() spells out the same tabs, 0 to 7, in its widest tier, so the two have to change
// together.
constexpr int tabCount = 8;
constexpr int mixerTab = 2;
constexpr double laneLeast = 78;  // the lane overview's least height

bool candySkin(const std::string& skin) {
    return skin == "candy" || skin == "candyPink" || skin == "candyBlue" || skin == "candyGreen";
}

// Whole non-negative seconds, with non-finite and negative input as zero and absurd lengths held at a
// value that still formats.
std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    // The cap lies far below the int64 limit, which keeps the cast defined, and its minutes take
    // 15 digits, well within clockText()'s buffer.
    return static_cast<std::int64_t>(std::min(seconds, 9.0e15));
}

}  // namespace

StudioLayoutModel::Arrangement StudioLayoutModel::arrangement(double width, double height) {
    // These are the same limits as landscape() in Presentation3.cpp; if they drift apart, the two
    // disagree about the same window.
    return width >= 540 && height < 560 ? Arrangement::landscape : Arrangement::standard;
}

double StudioLayoutModel::preferred(double stored) {
    // Zero stands for "no preference", which standard() tests for.
    return std::isfinite(stored) && stored > 0 ? stored : 0;
}

StudioLayoutModel::Classes StudioLayoutModel::classes(const Input& in) {
    const double w = in.width, h = in.height;
    Classes c;
    c.small = w < (in.english ? 965 : 895);
    c.compact = w < 560;
    c.showBrand = w >= (in.english ? 1190 : 1060);
    // At width 1500 the ratio admits heights from 640 to about 731; a taller window needs more
    // width.
    c.wide = w >= 1500 && h >= 640 && 2.05 * h <= w;
    // The layout's ultra form also needs an ordinary text size; the editor height's own test looks at the
    // size only (frame::StudioLayout3::wide).
    c.ultra = c.wide && w >= 2380 && !in.accessibilityText;
    c.statusBelow = w < 1070 || in.accessibilityText;
    c.pairedLayout = c.wide && in.paired && !in.folded;
    c.maximizedOpen = in.maximized && !in.folded;
    return c;
}

StudioLayoutModel::Standard StudioLayoutModel::standard(const Input& in) {
    const double w = in.width, h = in.height;
    Standard s;
    s.classes = classes(in);
    const Classes& c = s.classes;
    const int n = std::max(in.tracks, 0);
    s.stripWidth = in.slimMixer ? 115 : 173;
    // A slim mixer at width 1600 leaves 727 for strips of 115, so 6 fit if there are that many
    // tracks. In narrow windows the quotient is negative, hence the outer floor of 0.
    s.strips = std::max(0, std::min(static_cast<int>(std::floor((w - 34 - 820 - 19) / s.stripWidth)), n));
    // In the paired layout the mixer is no tab of its own, so a stored mixer tab falls back to tab
    // 4 or 0.
    s.selected = c.pairedLayout && in.tab == mixerTab ? (in.focusedVoice ? 4 : 0) : in.tab;
    s.preference = w < 600 ? Preference::narrow : (c.wide ? Preference::wide : Preference::desktop);
    const double stored = s.preference == Preference::narrow ? in.narrowHeight
                          : s.preference == Preference::wide ? in.wideHeight
                                                             : in.desktopHeight;
    const int e = s.selected;
    // Tabs 1 and 4 are tested first because they keep 292 even where the paired rule with a slim
    // mixer would give 224.
    if (e == 1 || e == 4) s.minimum = 292;
    else if (c.pairedLayout) s.minimum = in.slimMixer ? 224 : 292;
    else if (e == 0) s.minimum = 210;
    else if (e == mixerTab) s.minimum = in.slimMixer ? 224 : 292;
    else s.minimum = 224;
    const frame::StudioLayout3 layout{{w, h}};
    double wanted = preferred(stored);
    if (wanted == 0 && n > 6 && in.laneShare > 0 && in.laneNeed > 0) {
        // Many tracks keep the editor at its floor for the lanes' sake; where the lanes show every row in
        // less, the band they would leave empty goes to the editor instead.
        const double spare = in.laneShare - std::max(in.laneNeed, laneLeast);
        // A share of 700 with lanes needing 300 leaves 400, taken only if it beats the height the
        // layout gives without a preference.
        if (spare > layout.editorHeight(0, n, s.minimum, c.small)) wanted = std::floor(spare);
    }
    s.editorHeight = layout.editorHeight(wanted, n, s.minimum, c.small);
    const double drag = std::isfinite(in.drag) ? in.drag : 0;
    // A positive drag shrinks the editor. The floor of 1 keeps a long drag from reaching 0, the
    // mark for no preference.
    s.liveHeight = layout.editorHeight(std::max(s.editorHeight - drag, 1.0), n, s.minimum, c.small);
    // Room for one strip is set aside even when none fits. Width 1600 with 6 slim strips gives
    // 1600 - 34 - 690 - 19 = 857.
    s.pairedWidth = std::max(w - 34 - s.stripWidth * std::max(s.strips, 1) - 19, 740.0);
    s.centered = c.wide && !c.ultra;
    // Ultra starts at width 2380, so this is at least 1200; otherwise it stays empty and the
    // toolbar gets its own row.
    if (c.ultra) s.headerToolbarWidth = w - 1180;
    s.toolbarRow = !c.ultra;
    s.toolbarWidth = std::max(w - 12, 0.0);
    s.invitation = in.startsFresh && !in.dismissedIntro && !c.maximizedOpen && h >= 545;
    s.laneOverview = !c.maximizedOpen;
    s.editorArea = !in.folded;
    s.footerBelow = c.statusBelow;
    return s;
}

double StudioLayoutModel::landscapeEditorHeight(double height, int tab) {
    // Outside tab 0 and the mixer the floor equals the 282 cap, so the height is fixed there. A
    // window height of 370 gives 265 on tab 0 but 282 on tab 1.
    const double least = tab == mixerTab ? 260 : tab == 0 ? 252 : 282;
    return std::max(std::min(height - 105, 282.0), least);
}

StudioLayoutModel::Landscape StudioLayoutModel::landscape(double width, double height, int tab) {
    Landscape l;
    l.inner = std::max(width - 12, 0.0);
    l.mixerSwitch = l.inner >= 620;
    l.exports = l.inner >= 735;
    l.instrumentsTitle = l.inner >= 812;
    l.editorHeight = landscapeEditorHeight(height, tab);
    return l;
}

StudioLayoutModel::Toolbar StudioLayoutModel::toolbar(double width, bool english) {
    Toolbar t;
    t.narrow = width < 560;
    t.wide = width >= (english ? 1150 : 1040);
    t.spacing = t.narrow ? 4 : 7;
    t.learnTitle = width >= 680;
    t.loop = width >= 460;
    t.loopTitle = !t.narrow;
    t.trackMenu = width >= 720;
    t.blueprintTitle = !t.narrow;
    t.units = t.wide;
    t.importAudio = width >= 890;
    t.versions = t.wide;
    t.redo = width >= 560;
    t.zoom = width >= 820;
    t.overflow = t.narrow;
    return t;
}

std::vector<int> StudioLayoutModel::visibleTabs(double budget, bool english, bool paired) {
    std::vector<int> shown;
    if (budget >= (english ? 940 : 775)) shown = {0, 1, 2, 3, 4, 5, 6, 7};
    else if (budget >= 570) shown = {0, 1, 2, 5};
    else if (budget >= 300) shown = {0, 2};
    else shown = {0};
    // Removed after the tier is chosen, so no other tab takes its place: a paired budget of 300
    // shows tab 0 alone.
    if (paired) std::erase(shown, mixerTab);
    return shown;
}

StudioLayoutModel::Dock StudioLayoutModel::dock(const Input& in, const std::string& skin, double room) {
    const Classes c = classes(in);
    Dock d;
    // A wide window of 1600 with the status beside the tabs gets 1600 - 420 - 145 = 1035, enough
    // for the full tier in both languages.
    d.budget = in.width - (c.statusBelow ? 135 : 420) - (c.wide ? 145 : 0);
    if (!c.statusBelow && !std::isnan(room)) d.budget = std::min(d.budget, room);
    // The row is never set narrower than 300, even when the budget that picks the tabs is smaller.
    d.rowWidth = c.statusBelow ? 0 : std::max(d.budget, 300.0);
    for (int tab = 0; tab < tabCount; ++tab)
        if (!(c.pairedLayout && tab == mixerTab)) d.tabs.push_back(tab);
    d.visible = visibleTabs(d.budget, in.english, c.pairedLayout);
    // Built from `tabs`, so a paired mixer appears neither as a button nor in the overflow menu.
    for (int tab : d.tabs)
        if (std::find(d.visible.begin(), d.visible.end(), tab) == d.visible.end()) d.hidden.push_back(tab);
    d.symbols = d.budget >= 360;
    d.mascot = d.hidden.empty() && candySkin(skin) && d.budget >= 1100;
    // Tests `wide` rather than `pairedLayout`, so the switch remains available after pairing is
    // turned off.
    d.pairSwitch = c.wide && !in.folded;
    d.handle = !in.folded && in.width >= 460;
    d.handleEnabled = !in.maximized;
    return d;
}

double StudioLayoutModel::dragEnd(double height, double dy, double windowHeight) {
    if (!std::isfinite(dy)) dy = 0;
    // The floor of 1 keeps the result positive, so preferred() accepts it when it is stored.
    // Dragging a height of 300 down by 40 gives 260.
    return std::max(1.0, std::min(height - dy, windowHeight));
}

double StudioLayoutModel::stepped(double height, bool up) {
    return std::max(1.0, height + (up ? 40 : -40));
}

int StudioLayoutModel::zoomOut(int zoom) { return zoom < 2 ? 1 : zoom / 2; }
int StudioLayoutModel::zoomIn(int zoom) { return std::min(std::max(zoom, 1) * 2, 64); }
bool StudioLayoutModel::canZoomOut(int zoom) { return zoom != 1; }
// The test is on the zoom before doubling: with 6 bars, zoom 4 may still go to 8, and there it
// stops.
bool StudioLayoutModel::canZoomIn(int zoom, int bars) { return zoom < std::min(bars, 64); }

bool StudioLayoutModel::canAddTrack(int tracks) { return tracks <= 95; }
bool StudioLayoutModel::comparesRigs(std::optional<int> instrument) {
    return instrument && (*instrument == 1 || *instrument == 4);
}

std::string StudioLayoutModel::clockText(double seconds) {
    const std::int64_t whole = wholeSeconds(seconds);
    char text[48];
    // Minutes are not split into hours, so 3700 seconds reads "61:40".
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

std::string StudioLayoutModel::studioLabel(const std::string& version) {
    return version.empty() ? "STUDIO" : "STUDIO   " + version;
}

std::string StudioLayoutModel::summary(int tracks, int bars, double seconds, bool compact, bool english) {
    const std::string n = std::to_string(tracks), m = std::to_string(bars);
    if (!english)
        return compact ? n + " 轨 · " + m + " 小节" : n + " 轨   ·   " + m + " 小节   ·   " + clockText(seconds);
    const std::string x = tracks == 1 ? "1 track" : n + " tracks";
    const std::string y = bars == 1 ? "1 bar" : m + " bars";
    return compact ? x + " · " + y : x + "   ·   " + y + "   ·   " + clockText(seconds);
}

std::string StudioLayoutModel::progressText(double progress) {
    if (!std::isfinite(progress)) progress = 0;
    // Truncating instead of rounding keeps "100%" for real completion: 0.999 shows as 99%.
    const int percent = static_cast<int>(std::trunc(std::clamp(progress, 0.0, 1.0) * 100));
    return std::to_string(percent) + "%";
}

std::string StudioLayoutModel::barText(double bar) {
    if (!std::isfinite(bar) || bar < 1) bar = 1;
    char text[32];
    // The cast drops the fraction, so bar 7.9 reads "007"; the cap keeps huge values within the
    // cast and the buffer.
    std::snprintf(text, sizeof text, "%03lld", static_cast<long long>(std::min(bar, 1.0e9)));
    return text;
}

}  // namespace quillmar::window
