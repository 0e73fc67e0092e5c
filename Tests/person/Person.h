#pragma once

// A person at the studio: the program's own studio window (every view library registered as the program
// does) on a private X server, driven with real X key and mouse events from xdotool, with the app log
// kept per test. Every test fails on a QML warning or a critical message in that log.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "support/Looks.h"
#include "support/Patience.h"
#include "frame/VelunApp.h"

namespace quillmar::person {

// The private X server this process started, and the folders it runs in.
struct Session {
    int xvfbPid = -1;
    std::string display;
    std::filesystem::path root;
    std::filesystem::path screens;
    std::filesystem::path logs;
    static Session& shared();
};

// True while this process's Xvfb runs: input is sent to no display but our own.
bool serverAlive();

// The app log: every message since the test began, and the ones that fail a test.
struct AppLog {
    std::vector<std::string> lines;
    std::vector<std::string> faults;
    static AppLog& shared();
    void begin(const std::string& testName);
    void end();
};

// Every wait of a person comes from the shared patience; work that takes its own time on top (a render, a
// full listen) waits twice as long.
using quillmar::testing::patience;

// Runs the event loop for `ms`.
void settle(int ms);
// Runs the event loop until `done` holds; false at the limit.
bool waitFor(const std::function<bool()>& done, int ms = patience);

// Runs a tool to its end while the window keeps drawing; its status, -1 when it could not start.
int run(const QString& program, const QStringList& arguments, int limitMs = 60000, QByteArray* output = nullptr);

// The notes (key numbers, in order of their starts) that midicsv reads in a MIDI file; none when it
// cannot read it.
std::vector<int> notesOf(const std::filesystem::path& mid);

class Person : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the studio as the program does (its windows, its quit guard) over the stored settings.
    void startStudio();
    // Ends it as the program's end does: the windows and the model go.
    void endStudio();

    frame::VelunApp& app() { return *app_; }
    QQuickWindow* window() const { return app_ ? app_->studioWindow() : nullptr; }
    // The studio's window model.
    QObject* view() const;
    // The arrangement's desk, and the project it holds now.
    desk::Desk3* desk() const;
    document::Opus project() const;
    // The named item, visible, in any window of the studio (popups and sheets included).
    QQuickItem* find(const QString& objectName) const;
    QQuickItem* waitForItem(const QString& objectName, int ms = patience) const;
    // Visible items whose name starts with `prefix`.
    std::vector<QQuickItem*> findAll(const QString& prefix) const;
    // The visible item (a menu entry, a button) that shows exactly `text`.
    QQuickItem* labelled(const QString& text, int ms = patience) const;
    // Any visible item (a label, a list row's text) that shows exactly `text`.
    QQuickItem* showing(const QString& text, int ms = patience) const;
    // The visible menu entry that hands on `request` ("project:blank", "export:json").
    QQuickItem* entry(const QString& request, int ms = patience) const;
    QPoint onScreen(QQuickItem* item, double fx = 0.5, double fy = 0.5) const;

    // Input, through the X server.
    void click(QQuickItem* item, double fx = 0.5, double fy = 0.5);
    void click(const QString& objectName, double fx = 0.5, double fy = 0.5);
    void clickAt(QPoint p);
    // Opens a menu by its button and chooses the entry that hands on `request`.
    void choose(const QString& button, const QString& request);
    void drag(QPoint from, QPoint to);
    void key(const QString& keys);
    void type(const QString& text);
    // Clicks the text field and types `text` until the field holds exactly it (xdotool drops a character
    // of a script it has to map now and then); false when it never does.
    bool typeInto(QQuickItem* field, const QString& text);
    void xdotool(const QStringList& arguments);
    // Moves the pointer over `item` without a click.
    void hover(QQuickItem* item, double fx = 0.5, double fy = 0.5);
    // The popups (popovers, menus, tooltips) open now in any window of the studio whose class inherits
    // `className` ("QQuickToolTip", "QQuickPopup") and, when `objectName` is given, of that name.
    std::vector<QObject*> openPopups(const char* className, const QString& objectName = {}) const;
    // Turns the wheel over `page` (by default the nearest view around `cell` that scrolls) until `cell` lies
    // whole inside it; false when it never does.
    bool reveal(QQuickItem* cell, QQuickItem* page = nullptr);
    // Turns the wheel down over `over`, a notch at a time, until `done` holds; false when it never does.
    bool wheelUntil(QQuickItem* over, const std::function<bool()>& done);
    // One notch of the wheel over the middle of `over`, down or up.
    void wheel(QQuickItem* over, bool down);

    // All tools (Ctrl+K), the advanced ones too where the tool is one of them, and the tool's cell clicked:
    // `raw` is the tool's stable name ("strudel", "learn"). Fails the test when a step does not come.
    void openTool(const QString& raw);
    // A blank project and a new track of the family labelled `family` with its note editor shown, no note
    // yet: the note canvas, or none with the test failed.
    QQuickItem* blankWithATrack(const QString& family);

    // Resizes the studio's window to its narrowest and lowest, or to the size it opens at (1380×900), and
    // lets it lay itself out; false when the window does not take the size.
    bool sizeWindow(bool narrowest);
    // On the performance desk: chooses the guitar from the track menu and shows its pedalboard (its button
    // first, where the board is not on the desk); the board, or none with the test failed.
    QQuickItem* showGuitarBoard();

    // The pixels of `item` as the screen shows them once it has settled.
    QImage pixels(QQuickItem* item) const;

    // What the screen shows now, as build/screens/person/<test>-<step>.png.
    void shot(const std::string& step);

    std::filesystem::path file(const std::string& name) const { return folder_ / name; }

private:
    std::unique_ptr<frame::VelunApp> app_;
    std::filesystem::path folder_;
    int step_ = 0;
};

// Stores a look's language and skin as the settings the studio and the companion start over.
void wear(const quillmar::testing::Look& look);

// A scenario run once in each look: the look is stored before the test starts a window.
template <class Hands>
class InEachLook : public Hands, public ::testing::WithParamInterface<quillmar::testing::Look> {
protected:
    void SetUp() override {
        Hands::SetUp();
        wear(this->GetParam());
    }
    // The text of the look's language.
    QString t(const char* zh, const char* en) const { return this->GetParam().english ? QString(en) : QString::fromUtf8(zh); }
};

// A run's name: the look's.
inline std::string lookName(const ::testing::TestParamInfo<quillmar::testing::Look>& info) { return info.param.name; }

// pw-record on the test sink's monitor for as long as it lives.
class SinkRecorder {
public:
    explicit SinkRecorder(std::filesystem::path wav);
    ~SinkRecorder();
    // Ends the recording; the file is complete afterwards.
    void stop();
    const std::filesystem::path& wav() const { return wav_; }

private:
    std::filesystem::path wav_;
    QProcess process_;
};

// The controls (buttons, fields) of `window` among `items`, not in `before`, that the window shows nowhere:
// outside it and in no view that scrolls. A control a clipping parent hides (a strip of zero height) is
// not shown at all. Each named with its text and where it lies.
std::vector<std::string> outOfReach(QQuickWindow* window, const std::vector<QQuickItem*>& items,
                                    const std::set<QQuickItem*>& before);

// The stock Qt Quick controls (buttons, switches, boxes, tabs, spin boxes, pickers) under `item`, each as its
// class and name, leaving out the subtrees whose names are in `platform` (controls a view draws in the
// platform's own style on purpose).
QStringList stockControls(QQuickItem* item, const std::set<QString>& platform = {});

// The share (0 to 1) of pixels that differ clearly between two grabs of one item; 0 when their sizes differ.
double changedShare(const QImage& a, const QImage& b);

// The loudest sample of a WAV (sox), -1 when it cannot be read.
double peak(const std::filesystem::path& wav);
// Times (s) where the level rises from quiet to loud in 20 ms windows: the onsets of notes.
std::vector<double> onsets(const std::filesystem::path& wav, double threshold = 0.02);

}  // namespace quillmar::person
