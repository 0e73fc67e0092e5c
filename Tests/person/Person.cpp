/*
 * Drives a Qt Quick application as a person would, for GoogleTest tests, on a private Xvfb server.
 * The fixture's SetUp opens a log and work folder for the test, startStudio brings the application
 * up in the test's own process, and TearDown shuts it down and turns logged faults into test
 * failures. Input goes out through the xdotool program, while results are read in-process from the
 * QML item tree, the project model and screen grabs. Because the application shares this thread,
 * waiting is done by pumping Qt events in settle and waitFor; a plain sleep would freeze the
 * window under test. Helpers at the end check layout, compare images and measure recorded sound.
 */
#include "Person.h"

#include <signal.h>
#include <sys/types.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "frame/Language.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::person {

// One instance for the whole process, built on first use. The server pid, root, logs and screens
// must be filled in before SetUp reads them, and display before the first input is sent.
Session& Session::shared() {
    static Session session;
    return session;
}

// Signal 0 delivers nothing and only asks whether the pid exists. The name in /proc is compared as
// well, because the system may have given the pid of a dead server to another process. A pid of 0
// or less is refused first, since kill would take it to mean a process group.
bool serverAlive() {
    const int pid = Session::shared().xvfbPid;
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name == "Xvfb";
}

AppLog& AppLog::shared() {
    static AppLog log;
    return log;
}

namespace {

std::ofstream& logFile() {
    static std::ofstream file;
    return file;
}

// Critical and fatal messages count whatever they say. QML reports broken bindings and script
// errors as mere warnings, so those are recognised by their wording; other warnings are logged but
// do not fail the test.
bool isFault(QtMsgType type, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) return true;
    static const char* const kinds[] = {"Cannot assign to non-existent property", "Binding loop", "ReferenceError",
                                        "TypeError", "Unable to assign"};
    for (const char* kind : kinds)
        if (text.contains(QLatin1String(kind))) return true;
    return false;
}

// Receives the application's Qt messages from begin() onwards. It stays installed after end(), so
// the is_open test lets a late message still reach stderr and the lists when no file is open.
void handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    static const char* const names[] = {"debug", "warning", "critical", "fatal", "info"};
    // The names follow the numeric order of QtMsgType, where info is 4 and comes after fatal. The
    // clamp keeps an unexpected value inside the array.
    const std::string line = std::string(names[std::clamp(static_cast<int>(type), 0, 4)]) + ": " + text.toStdString();
    std::fprintf(stderr, "%s\n", line.c_str());
    auto& log = AppLog::shared();
    log.lines.push_back(line);
    // std::endl flushes each line, so the file still holds the last message if the application
    // aborts right after it.
    if (logFile().is_open()) logFile() << line << std::endl;
    if (isFault(type, text)) log.faults.push_back(line);
}

}  // namespace

// The lists are emptied before the handler goes in, so that faults of an earlier test are not
// charged to this one. The folder has to exist first, because opening an ofstream creates no
// directories.
void AppLog::begin(const std::string& testName) {
    lines.clear();
    faults.clear();
    std::filesystem::create_directories(Session::shared().logs);
    logFile().open(Session::shared().logs / (testName + ".log"), std::ios::trunc);
    qInstallMessageHandler(handler);
}

// The stream is shared by all tests and cannot be opened again while it is open, so each begin()
// needs an end() before the next.
void AppLog::end() {
    logFile().close();
}

// Handles events for at least ms milliseconds, whatever happens meanwhile. Use it where there is
// no condition to wait for; otherwise waitFor returns sooner and tells whether the state was
// reached.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
    QCoreApplication::processEvents();
}

// Polls done between short rounds of event handling. A condition that already holds returns at
// once without handling any events, and done may run many times, so it must be cheap and
// repeatable.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // One last look after the limit: the condition may have come true during the final round
        // of events.
        if (clock.elapsed() > ms) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(10);
    }
    return true;
}

// Returns the program's exit code, or -1 if it does not start, outlives limitMs or crashes. output
// is written only when the program ended by itself, and holds stdout and stderr together.
int run(const QString& program, const QStringList& arguments, int limitMs, QByteArray* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return -1;
    // Waiting through waitFor keeps the application under test drawing and answering while the
    // program runs.
    const bool ended = waitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(3000);
        return -1;
    }
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Returns the keys of the notes in a MIDI file in order of their start. A failed conversion gives
// an empty list, just as a file without notes does.
std::vector<int> notesOf(const std::filesystem::path& mid) {
    QByteArray csv;
    if (run(QStringLiteral("midicsv"), {QString::fromStdString(mid.string())}, 20000, &csv) != 0) return {};
    std::vector<std::pair<long, int>> on;
    std::istringstream in(csv.toStdString());
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell.substr(cell.find_first_not_of(' ')));
        // A row such as "2, 480, Note_on_c, 0, 64, 90" gives tick 480 and key 64. A note-on with
        // velocity 0 means a note-off in MIDI, so it is left out.
        if (cells.size() == 6 && cells[2] == "Note_on_c" && std::stoi(cells[5]) > 0)
            on.emplace_back(std::stol(cells[1]), std::stoi(cells[4]));
    }
    // The rows come track by track, so sorting by tick merges the tracks. The stable sort keeps
    // notes of the same tick in file order, which makes chords compare the same way each time.
    std::stable_sort(on.begin(), on.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> out;
    for (const auto& [tick, key] : on) out.push_back(key);
    return out;
}

// Writes the language and skin into the same defaults store that startStudio hands to the
// application.
void wear(const quillmar::testing::Look& look) {
    platform::defaults().set(std::string(frame::englishKey), platform::DefaultsValue(look.english));
    platform::defaults().set(std::string(frame::skinKey), platform::DefaultsValue(std::string(look.skin)));
}

void Person::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would make subfolders:
    // "Looks/Person.Opens/0" becomes "Looks_Person.Opens_0".
    std::replace(name.begin(), name.end(), '/', '_');
    AppLog::shared().begin(name);
    folder_ = Session::shared().root / "work" / name;
    std::filesystem::create_directories(folder_);
    // The screens of an earlier run of this test go, so the folder shows this run only.
    std::string shots = std::string(info->test_suite_name()) + "-" + info->name() + "-";
    // This prefix must be built just as shot() builds its file names, or old screens stay behind.
    // The closing dash keeps test "Opens_1" from removing the screens of "Opens_10".
    std::replace(shots.begin(), shots.end(), '/', '_');
    std::error_code ignored;
    // The error code turns a screens folder that does not exist yet into an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Session::shared().screens, ignored))
        if (entry.path().filename().string().starts_with(shots)) std::filesystem::remove(entry.path(), ignored);
    ASSERT_TRUE(serverAlive()) << "the private X server is gone";
}

// The application goes down before the faults are read, so that errors logged while it closes also
// fail the test. The log file closes last for the same reason.
void Person::TearDown() {
    endStudio();
    auto& log = AppLog::shared();
    for (const auto& fault : log.faults) ADD_FAILURE() << "app log: " << fault;
    log.end();
}

// Asks for the window's own minimum size or for 1380 by 900, and returns whether the window really
// took it. The layout gets time to follow either way.
bool Person::sizeWindow(bool narrowest) {
    const int w = narrowest ? window()->minimumWidth() : 1380;
    const int h = narrowest ? window()->minimumHeight() : 900;
    window()->resize(w, h);
    const bool taken = waitFor([&] { return window()->width() == w && window()->height() == h; });
    settle(800);
    return taken;
}

void Person::openTool(const QString& raw) {
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K shows no tool directory";
    const QString name = QStringLiteral("tool.") + raw;
    // A tool that is not among those shown at first is looked for again after the advanced list
    // has been opened.
    if (!find(name)) click(QStringLiteral("tools.advanced"));
    QQuickItem* cell = waitForItem(name);
    ASSERT_TRUE(cell) << "All tools does not list " << raw.toStdString();
    // If tools.scroll is not found, reveal receives null and looks for the scrolling ancestor of
    // the cell itself.
    ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll"))));
    click(cell);
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); })) << raw.toStdString() << " leaves the directory open";
}

// Returns the note editor of a blank project with one added track, or null after recording a
// failure, so callers must check before using it.
QQuickItem* Person::blankWithATrack(const QString& family) {
    choose(QStringLiteral("studio.project"), QStringLiteral("project:blank"));
    // project() is fetched afresh on each poll. The count of one part matters, because the added
    // track is recognised below by the count reaching two.
    EXPECT_TRUE(waitFor([&] { return project().noteCount() == 0 && project().parts->size() == 1; }));
    click(QStringLiteral("studio.addTrack"));
    settle(1000);
    QQuickItem* item = labelled(family);
    if (!item) {
        ADD_FAILURE() << "New track offers no instrument families";
        return nullptr;
    }
    click(item);
    settle(500);
    key(QStringLiteral("Down"));
    key(QStringLiteral("Return"));
    if (!waitFor([&] { return project().parts->size() == 2; })) {
        ADD_FAILURE() << "New track adds no track";
        return nullptr;
    }
    QQuickItem* canvas = waitForItem(QStringLiteral("noteCanvas"));
    if (!canvas) ADD_FAILURE() << "no note editor";
    return canvas;
}

QQuickItem* Person::showGuitarBoard() {
    click(QStringLiteral("stage.track"));
    QQuickItem* guitar = waitForItem(QStringLiteral("stage.track.1"));
    if (!guitar) {
        ADD_FAILURE() << "no guitar in the track menu";
        return nullptr;
    }
    click(guitar);
    if (!waitForItem(QStringLiteral("pedalsButton"))) {
        ADD_FAILURE() << "the guitar shows no pedals button";
        return nullptr;
    }
    settle(500);
    // The button is pressed only if no board is showing yet, since the board may already be open
    // when the guitar is chosen.
    if (!find(QStringLiteral("Pedalboard"))) click(QStringLiteral("pedalsButton"));
    QQuickItem* board = waitForItem(QStringLiteral("Pedalboard"));
    if (!board) ADD_FAILURE() << "the pedals show no board";
    return board;
}

// Each step relies on the one before: the window exists only after start(), must be exposed before
// it can be clicked, and must show its main view before settling means anything. A failed step
// returns early with the application still held, and TearDown releases it.
void Person::startStudio() {
    app_ = std::make_unique<frame::VelunApp>(platform::defaults());
    app_->termination()->install();
    ASSERT_TRUE(app_->start());
    ASSERT_TRUE(window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), patience));
    // The first frames load every view the window shows.
    ASSERT_TRUE(waitForItem(QStringLiteral("studioView3")));
    settle(2500);
    // No window manager runs: the pointer's window takes the keys, so a person first clicks into it.
    clickAt(onScreen(window()->contentItem(), 0.5, 0.005));
}

// Does nothing without an application, so a test may close the studio itself and TearDown can call
// this again. The pause afterwards lets events left by the shutdown run while the log is still
// open.
void Person::endStudio() {
    if (!app_) return;
    app_.reset();
    settle(300);
}

// Follows the QML property "view" of the main screen item. Null while that item is not visible,
// which desk() and project() pass on.
QObject* Person::view() const {
    QQuickItem* screen = find(QStringLiteral("studioView3"));
    return screen ? screen->property("view").value<QObject*>() : nullptr;
}

desk::Desk3* Person::desk() const {
    QObject* v = view();
    return v ? qobject_cast<desk::Desk3*>(v->property("desk").value<QObject*>()) : nullptr;
}

// Gives an empty project while there is no desk, so conditions can poll it without checking for
// null.
document::Opus Person::project() const {
    desk::Desk3* d = desk();
    return d ? d->session().current().score : document::Opus();
}

namespace {

// Walks depth first, a parent before its children. A hidden item ends its branch, so nothing
// inside it is found.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& take, std::vector<QQuickItem*>& out) {
    if (!item || !item->isVisible()) return;
    if (take(item)) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, take, out);
}

// Looks through each visible Quick window, starting from the topmost item above its content, so
// that popups in separate windows are covered too.
std::vector<QQuickItem*> search(const std::function<bool(QQuickItem*)>& take) {
    std::vector<QQuickItem*> out;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible()) continue;
        QQuickItem* root = quick->contentItem();
        while (root && root->parentItem()) root = root->parentItem();
        collect(root, take, out);
    }
    return out;
}

}  // namespace

// When several visible items carry the name, the last one in walk order wins; among siblings that
// is the later child, which is normally drawn on top.
QQuickItem* Person::find(const QString& objectName) const {
    const auto found = search([&](QQuickItem* item) { return item->objectName() == objectName; });
    return found.empty() ? nullptr : found.back();
}

// Returns null when time runs out and records no failure, so the caller decides what that means.
// The pointer is only good while the item lives; look it up again after handling events that may
// rebuild the view.
QQuickItem* Person::waitForItem(const QString& objectName, int ms) const {
    QQuickItem* found = nullptr;
    waitFor([&] { return (found = find(objectName)) != nullptr; }, ms);
    return found;
}

// Matches buttons alone, so a plain label with the same words is not taken for the thing to press.
// showing() accepts an item of whatever type.
QQuickItem* Person::labelled(const QString& text, int ms) const {
    std::vector<QQuickItem*> found;
    waitFor([&] {
        found = search([&](QQuickItem* item) {
            return item->property("text").toString() == text && item->inherits("QQuickAbstractButton");
        });
        return !found.empty();
    }, ms);
    return found.empty() ? nullptr : found.back();
}

// An item without a text property reads as an empty string, so an empty text would match nearly
// everything.
QQuickItem* Person::showing(const QString& text, int ms) const {
    std::vector<QQuickItem*> found;
    waitFor([&] {
        found = search([&](QQuickItem* item) { return item->property("text").toString() == text; });
        return !found.empty();
    }, ms);
    return found.empty() ? nullptr : found.back();
}

QQuickItem* Person::entry(const QString& request, int ms) const {
    std::vector<QQuickItem*> found;
    waitFor([&] {
        found = search([&](QQuickItem* item) { return item->property("request").toString() == request; });
        return !found.empty();
    }, ms);
    return found.empty() ? nullptr : found.back();
}

void Person::choose(const QString& button, const QString& request) {
    click(button);
    ASSERT_TRUE(entry(request)) << "no menu entry " << request.toStdString();
    // The menu slides in: its entries settle before a person aims at one.
    settle(500);
    // Looked up again because the menu may have closed or rebuilt its entries during the pause,
    // which would leave the earlier pointer dangling.
    QQuickItem* item = entry(request);
    ASSERT_TRUE(item) << "the menu closed by itself";
    // Taken before the click, while the menu is still open. Only the part after the last colon
    // names the picture: "project:blank" gives "menu-blank".
    shot("menu-" + request.section(QLatin1Char(':'), -1).toStdString());
    click(item);
}

std::vector<QQuickItem*> Person::findAll(const QString& prefix) const {
    return search([&](QQuickItem* item) { return item->objectName().startsWith(prefix); });
}

// fx and fy are fractions of the item's size: 0.5 and 0.5 on an item of 200 by 40 mean the local
// point 100, 20.
QPoint Person::onScreen(QQuickItem* item, double fx, double fy) const {
    const QPointF local(item->width() * fx, item->height() * fy);
    return item->mapToGlobal(local).toPoint();
}

// The single way out for mouse and keyboard input. An ASSERT here leaves only this function, so a
// caller goes on after a failure unless it checks for one.
void Person::xdotool(const QStringList& arguments) {
    ASSERT_TRUE(serverAlive()) << "the private X server is gone: no input is sent";
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    // Overrides the inherited DISPLAY, so the input goes to the private server and not to the
    // desktop of whoever runs the tests.
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(Session::shared().display));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }))
        << "xdotool " << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 0) << "xdotool " << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    settle(120);
}

namespace {

// Where `item` lies on the screen now.
QRect placeOf(QQuickItem* item) {
    return QRectF(item->mapToGlobal(QPointF(0, 0)), QSizeF(item->width(), item->height())).toRect();
}

// A menu, popup or sheet is found as soon as it exists, and on a busy machine it may still be sliding or
// growing in for many frames: true once `item` lies where it lay before the window drew another frame.
bool standsStill(QQuickItem* item) {
    // Events are handled while waiting, and they may destroy the item; the guard then turns null
    // and the item is not touched again.
    QPointer<QQuickItem> guard(item);
    QQuickWindow* window = item->window();
    if (!window) return true;
    QRect before = placeOf(item);
    for (int frame = 0; frame < 200; ++frame) {
        bool drawn = false;
        const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        // An idle scene draws no frames, so one is asked for. With positions 300, 280 and 280 the
        // second new frame ends the wait; if no frame comes within 2 seconds, the places are
        // compared anyway.
        window->update();
        waitFor([&] { return drawn || !guard; }, 2000);
        QObject::disconnect(connection);
        if (!guard) return false;
        const QRect now = placeOf(item);
        if (now == before) return true;
        before = now;
    }
    return false;
}

}  // namespace

// The screen point is worked out only after the item has come to rest; taken earlier, it could
// miss an item that is still sliding in.
void Person::click(QQuickItem* item, double fx, double fy) {
    ASSERT_TRUE(item);
    ASSERT_TRUE(standsStill(item)) << "the item to click never came to rest: " << item->objectName().toStdString();
    clickAt(onScreen(item, fx, fy));
}

void Person::click(const QString& objectName, double fx, double fy) {
    QQuickItem* item = waitForItem(objectName);
    ASSERT_TRUE(item) << "no visible item " << objectName.toStdString();
    click(item, fx, fy);
}

void Person::clickAt(QPoint p) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    settle(150);
}

void Person::hover(QQuickItem* item, double fx, double fy) {
    ASSERT_TRUE(item);
    const QPoint p = onScreen(item, fx, fy);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    settle(150);
}

// Returns open popups of the given class, and of the given name unless that is empty. One that is
// still opening or closing is skipped, as its "opened" is false.
std::vector<QObject*> Person::openPopups(const char* className, const QString& objectName) const {
    // An open popup shows its item on the window's overlay; the item belongs to the popup.
    std::vector<QObject*> out;
    for (QQuickItem* item : search([](QQuickItem* i) { return i->inherits("QQuickPopupItem"); })) {
        QObject* popup = item->parent();
        if (!popup || !popup->inherits(className) || !popup->property("opened").toBool()) continue;
        if (!objectName.isEmpty() && popup->objectName() != objectName) continue;
        if (std::find(out.begin(), out.end(), popup) == out.end()) out.push_back(popup);
    }
    return out;
}

void Person::drag(QPoint from, QPoint to) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    settle(80);
    // The pointer travels in eight moves because a drag is recognised from movement with the
    // button held. From 0,0 to 80,40 the first stop is 10,5 and the last is exactly the target.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y())});
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle(150);
}

void Person::key(const QString& keys) {
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
    settle(200);
}

void Person::type(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
    settle(200);
}

// Scrolls until the whole cell lies inside page, or inside the nearest scrolling ancestor when
// page is null. Gives up after 40 turns, so a cell taller than its page returns false.
bool Person::reveal(QQuickItem* cell, QQuickItem* page) {
    if (!cell) return false;
    if (!page)
        for (QQuickItem* p = cell->parentItem(); p && !page; p = p->parentItem())
            if (p->inherits("QQuickFlickable")) page = p;
    if (!page) return false;
    // -1 above the page, 1 below it, 0 whole inside.
    const auto inside = [&] {
        // Both rectangles are taken in scene coordinates so they can be compared. With a page from
        // 100 to 500, a cell from 480 to 540 gives 1 and scrolls down, and one from 60 to 110
        // gives -1 and scrolls up.
        const QRectF shown = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        const QRectF at = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
        return shown.contains(at) ? 0 : (at.top() < shown.top() ? -1 : 1);
    };
    for (int turn = 0; turn < 40 && inside() != 0; ++turn) wheel(page, inside() > 0);
    // The page may still be gliding.
    return waitFor([&] { return inside() == 0; });
}

// Scrolls downwards only, so what is sought must lie below the present position. The final wait
// allows for a view that is still moving after the last turn.
bool Person::wheelUntil(QQuickItem* over, const std::function<bool()>& done) {
    for (int turn = 0; turn < 40 && !done(); ++turn) wheel(over, true);
    return waitFor(done);
}

void Person::wheel(QQuickItem* over, bool down) {
    const QPoint at = onScreen(over, 0.5, 0.5);
    // X reports the wheel as mouse buttons: 4 is a turn up and 5 a turn down.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             down ? QStringLiteral("5") : QStringLiteral("4")});
    settle(60);
}

// Replaces the field's text and reads it back, trying up to four times in case keys are lost. A
// field that reformats what is typed never matches and returns false.
bool Person::typeInto(QQuickItem* field, const QString& text) {
    if (!field) return false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        click(field);
        key(QStringLiteral("ctrl+a"));
        key(QStringLiteral("BackSpace"));
        type(text);
        if (waitFor([&] { return field->property("text").toString() == text; }, 1500)) return true;
    }
    return false;
}

// Grabs the item's area from the screen, so whatever lies over the item is in the picture too.
// Returns a null image without an item, a server or a screen.
QImage Person::pixels(QQuickItem* item) const {
    if (!item || !serverAlive()) return {};
    settle(600);
    const QPoint at = onScreen(item, 0, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0, at.x(), at.y(), int(item->width()), int(item->height())).toImage() : QImage();
}

// Describes the controls in items that a person could not get to: the centre lies outside the
// window or is cut off, and no scrolling area could bring it in. Controls in before, in another
// window or without a size are passed over.
std::vector<std::string> outOfReach(QQuickWindow* window, const std::vector<QQuickItem*>& items,
                                    const std::set<QQuickItem*>& before) {
    std::vector<std::string> out;
    const QRectF bounds(0, 0, window->width(), window->height());
    for (QQuickItem* item : items) {
        if (before.count(item) || item->window() != window || item->width() <= 0 || item->height() <= 0) continue;
        if (!item->inherits("QQuickAbstractButton") && !item->inherits("QQuickTextInput") &&
            !item->inherits("QQuickTextEdit"))
            continue;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        bool reachable = false, hidden = false, clipped = false;
        // Climbs from the parent until the case is decided. A scrollable ancestor settles it as
        // reachable even if a nearer one clips the centre; a nearly transparent or collapsed
        // ancestor means the control is not meant to be seen.
        for (QQuickItem* up = item->parentItem(); up && !reachable && !hidden; up = up->parentItem()) {
            if (up->opacity() <= 0.01) {
                // The extra pixel keeps rounding from making a page count as scrollable. A
                // Flickable whose content fits falls through to the clip test like other items.
                hidden = true;
            } else if (up->inherits("QQuickFlickable") && (up->property("contentHeight").toDouble() > up->height() + 1 ||
                                                           up->property("contentWidth").toDouble() > up->width() + 1)) {
                reachable = true;
            } else if (up->clip()) {
                if (up->width() < 1 || up->height() < 1) hidden = true;
                else if (!up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(centre)) clipped = true;
            }
        }
        if (hidden || reachable || (!clipped && bounds.contains(centre))) continue;
        const QString text = item->property("text").toString();
        out.push_back((item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                    : item->objectName()).toStdString() +
                      (text.isEmpty() ? "" : " \"" + text.toStdString() + "\"") + " at " +
                      std::to_string(int(centre.x())) + "," + std::to_string(int(centre.y())));
    }
    return out;
}

// Lists the controls that derive from Qt's stock types. An item named in platform is left out
// together with everything inside it, and a control that inherits two listed types, such as a
// round button, appears twice.
QStringList stockControls(QQuickItem* item, const std::set<QString>& platform) {
    QStringList out;
    if (!item || platform.contains(item->objectName())) return out;
    for (const char* stock : {"QQuickButton", "QQuickSwitch", "QQuickSpinBox", "QQuickCheckBox", "QQuickComboBox",
                              "QQuickRoundButton", "QQuickRadioButton", "QQuickDelayButton", "QQuickTabBar",
                              "QQuickTabButton"})
        if (item->inherits(stock)) out << QStringLiteral("%1 %2").arg(QString::fromLatin1(stock), item->objectName());
    for (QQuickItem* child : item->childItems()) out << stockControls(child, platform);
    return out;
}

// Share of pixels that differ, from 0 to 1. Missing images or images of different sizes give 0,
// the same as no change, so check them first where that matters.
double changedShare(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 0;
    long changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The three channel differences are added before comparing: 8 in each makes 24 and
            // does not count, 25 in total does. This leaves out slight differences in smoothing.
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 24;
        }
    return double(changed) / (double(a.width()) * a.height());
}

void Person::shot(const std::string& step) {
    if (!serverAlive()) return;
    settle(150);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    char number[12];
    // The counter goes up before use, so the first picture is 01 and the files of a test sort in
    // the order of its steps.
    std::snprintf(number, sizeof number, "%02d", ++step_);
    std::filesystem::create_directories(Session::shared().screens);
    const auto png = Session::shared().screens / (name + "-" + number + "-" + step + ".png");
    // The whole screen, every window and popup on it, read from the X server in-process: a tool started
    // for every shot would cost more than the step it shows.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromStdString(png.string()), "PNG", 20))
        ADD_FAILURE() << "no screenshot " << png;
}

// Records the test sink into wav until stop() or destruction. The constructor returns once sound
// data arrives, but also when the recorder dies or time runs out, so its return alone does not
// prove a recording.
SinkRecorder::SinkRecorder(std::filesystem::path wav) : wav_(std::move(wav)) {
    process_.start(QStringLiteral("pw-record"),
                   {QStringLiteral("--target"), QStringLiteral("quillmar-test-sink"), QStringLiteral("-P"),
                    QStringLiteral("{ stream.capture.sink = true }"), QStringLiteral("--rate"), QStringLiteral("48000"),
                    QStringLiteral("--channels"), QStringLiteral("2"), QString::fromStdString(wav_.string())});
    process_.waitForStarted(5000);
    // Made once the recorder hears the sink (its file has grown past the header: a sink with nothing
    // playing gives silence), however long a machine drawing many windows takes to link it.
    waitFor([&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(wav_, error);
        return process_.state() == QProcess::NotRunning || (!error && bytes >= 44 + 4096);
    });
}

SinkRecorder::~SinkRecorder() { stop(); }

void SinkRecorder::stop() {
    // Makes a second call harmless, which the destructor relies on after an explicit stop().
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

namespace {

// Converts the recording to mono 32-bit floats at the given rate. Returns nothing if sox fails.
std::vector<float> samples(const std::filesystem::path& wav, int rate) {
    QByteArray raw;
    if (run(QStringLiteral("sox"), {QString::fromStdString(wav.string()), QStringLiteral("-t"), QStringLiteral("f32"),
                                    QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-r"),
                                    QString::number(rate), QStringLiteral("-")},
            60000, &raw) != 0)
        return {};
    // sox may print nothing on stderr; a stray line would only misalign a few samples at the start.
    std::vector<float> out(static_cast<std::size_t>(raw.size()) / sizeof(float));
    // Copies whole samples only: the size was divided by four above, so 4098 bytes give 1024
    // samples and the last two bytes are dropped.
    std::memcpy(out.data(), raw.constData(), out.size() * sizeof(float));
    return out;
}

}  // namespace

// The loudest absolute sample value. -1 means no samples could be read, which keeps it apart from
// 0 for a silent recording.
double peak(const std::filesystem::path& wav) {
    const auto s = samples(wav, 8000);
    if (s.empty()) return -1;
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    return top;
}

// Returns the start times of sounds in seconds, judged by loudness over windows of 160 samples, or
// 20 ms. The times are therefore multiples of 0.02, and a last incomplete window is ignored.
std::vector<double> onsets(const std::filesystem::path& wav, double threshold) {
    const int rate = 8000;
    const int window = rate / 50;
    const auto s = samples(wav, rate);
    std::vector<double> out;
    double previous = 0;
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        double sum = 0;
        for (int i = 0; i < window; ++i) sum += double(s[at + i]) * s[at + i];
        const double rms = std::sqrt(sum / window);
        // A rise from below to well above the threshold, at least 100 ms after the last onset.
        if (rms > threshold && rms > previous * 1.8 && (out.empty() || double(at) / rate - out.back() > 0.1))
            out.push_back(double(at) / rate);
        previous = rms;
    }
    return out;
}

}  // namespace quillmar::person
