#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::window {

// Every size rule of the studio window, as plain functions of the window's size and state, so the QML
// regions only read results and the rules can be checked without a window.
struct StudioLayoutModel {
    enum class Arrangement { standard, landscape };
    // Which of the three stored preferred editor heights this window class uses.
    enum class Preference { narrow, wide, desktop };

    struct Input {
        double width = 0;
        double height = 0;
        bool english = false;
        bool accessibilityText = false;
        int tracks = 1;
        int bars = 1;
        int tab = 0;
        bool focusedVoice = false;
        bool slimMixer = true;
        bool paired = true;
        bool folded = false;
        bool maximized = false;
        double desktopHeight = 0;
        double wideHeight = 0;
        double narrowHeight = 0;
        double drag = 0;
        bool startsFresh = false;
        bool dismissedIntro = false;
        // What the lane overview and the editor area share in the window as laid out now, and what the
        // lanes' ruler and rows take; 0 when not known.
        double laneShare = 0;
        double laneNeed = 0;
    };

    struct Classes {
        bool small = false;
        bool compact = false;
        bool showBrand = false;
        bool wide = false;
        bool ultra = false;
        bool statusBelow = false;
        bool pairedLayout = false;
        bool maximizedOpen = false;
    };

    struct Standard {
        Classes classes;
        double stripWidth = 115;
        int strips = 0;
        int selected = 0;
        Preference preference = Preference::desktop;
        double minimum = 210;
        double editorHeight = 0;  // H
        double liveHeight = 0;    // L, H following the handle's drag
        double pairedWidth = 740; // E
        bool centered = false;
        std::optional<double> headerToolbarWidth;
        bool toolbarRow = true;
        double toolbarWidth = 0;
        bool invitation = false;
        bool laneOverview = true;
        bool editorArea = true;
        bool footerBelow = false;
    };

    struct Landscape {
        double inner = 0;  // x, the width inside the padding
        bool mixerSwitch = false;
        bool exports = false;
        bool instrumentsTitle = false;
        double editorHeight = 0;  // the editor view of the desk tab
    };

    // The toolbar's 15 items, by presence and title form.
    struct Toolbar {
        bool narrow = false;
        bool wide = false;
        double spacing = 7;
        bool learnTitle = false;
        bool loop = false;
        bool loopTitle = false;
        bool trackMenu = false;
        bool blueprintTitle = false;
        bool units = false;
        bool importAudio = false;
        bool versions = false;
        bool redo = false;
        bool zoom = false;
        bool overflow = false;
    };

    struct Dock {
        double budget = 0;
        double rowWidth = 0;  // 0: the row fills what the other parts leave
        std::vector<int> tabs;     // the tab list
        std::vector<int> visible;  // the tabs shown as buttons
        std::vector<int> hidden;   // the tabs of the overflow menu
        bool symbols = true;
        bool mascot = false;
        bool pairSwitch = false;
        bool handle = false;
        bool handleEnabled = true;
    };

    static Arrangement arrangement(double width, double height);
    // A stored height is a preference only when it is a positive finite number.
    static double preferred(double stored);
    static Classes classes(const Input& in);
    static Standard standard(const Input& in);
    static Landscape landscape(double width, double height, int tab);
    static double landscapeEditorHeight(double height, int tab);
    static Toolbar toolbar(double width, bool english);
    // The dock's tab budget and tab tiers; `skin` is the skin's raw name. `room` caps the budget: the width
    // the dock's other parts leave the tabs once the status row has its least width.
    static Dock dock(const Input& in, const std::string& skin,
                     double room = std::numeric_limits<double>::infinity());
    static std::vector<int> visibleTabs(double budget, bool english, bool paired);

    // What the resize handle stores.
    static double dragEnd(double height, double dy, double windowHeight);
    static double stepped(double height, bool up);

    // The lane zoom: halves down to 1, doubles up to 64, zoom in stops at min(bars, 64).
    static int zoomOut(int zoom);
    static int zoomIn(int zoom);
    static bool canZoomOut(int zoom);
    static bool canZoomIn(int zoom, int bars);

    static bool canAddTrack(int tracks);
    static bool comparesRigs(std::optional<int> instrument);

    // Texts of the header and the transport.
    static std::string clockText(double seconds);
    static std::string studioLabel(const std::string& version);
    static std::string summary(int tracks, int bars, double seconds, bool compact, bool english);
    static std::string progressText(double progress);
    static std::string barText(double bar);
};

}  // namespace quillmar::window
