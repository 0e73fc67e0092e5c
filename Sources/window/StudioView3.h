#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "desk/Desk3.h"
#include "engine/Resources.h"
#include "frame/FocusRegistry3.h"
#include "frame/WindowShell3.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"
#include "tools/StudioRouting3.h"
#include "window/PatternDrafts3.h"
#include "window/Presentation3.h"
#include "window/StudioMenuTarget3.h"

namespace quillmar::window {

// The production screen's state and its one request path: every control hands a request to `perform`,
// which checks readiness, asks the routing policy and then acts on the desk, the stage or this window.
// The project's Edit-menu target, offered while the window may navigate and shows no sheet.
class ScoreCommands3 : public frame::EditSource3 {
    Q_OBJECT

public:
    using frame::EditSource3::EditSource3;
    std::function<document::EditTarget3()> make;
    document::EditTarget3 editTarget() override { return make ? make() : document::EditTarget3{}; }
};

class StudioView3 : public MenuTargetSource3 {
    Q_OBJECT
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(QObject* desk READ deskObject NOTIFY deskChanged)
    Q_PROPERTY(int phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int rename READ rename WRITE setRename NOTIFY renameChanged)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(double desktopHeight READ desktopHeight WRITE setDesktopHeight NOTIFY layoutChanged)
    Q_PROPERTY(double wideHeight READ wideHeight WRITE setWideHeight NOTIFY layoutChanged)
    Q_PROPERTY(double phoneHeight READ phoneHeight WRITE setPhoneHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool compactRows READ compactRows WRITE setCompactRows NOTIFY layoutChanged)
    Q_PROPERTY(bool slimMixer READ slimMixer WRITE setSlimMixer NOTIFY layoutChanged)
    Q_PROPERTY(bool folded READ folded WRITE setFolded NOTIFY foldedChanged)
    Q_PROPERTY(bool maximized READ maximized WRITE setMaximized NOTIFY maximizedChanged)
    Q_PROPERTY(double drag READ drag WRITE setDrag NOTIFY dragChanged)
    Q_PROPERTY(bool pendingDelete READ pendingDelete WRITE setPendingDelete NOTIFY pendingDeleteChanged)
    Q_PROPERTY(bool details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool paired READ paired WRITE setPaired NOTIFY layoutChanged)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)
    // Whether the window has painted its first frame: what that frame does not need is made after it.
    // Set once, never cleared.
    Q_PROPERTY(bool painted READ painted WRITE setPainted NOTIFY paintedChanged)
    // Whether the frame that shows what was made once painted is on screen: what no frame shows before it
    // is asked for (the dialogs) is made after it. Set once, never cleared.
    Q_PROPERTY(bool readable READ readable NOTIFY readableChanged)
    Q_PROPERTY(QObject* patterns READ patterns CONSTANT)
    Q_PROPERTY(QString patternProject READ patternProject NOTIFY patternProjectChanged)
    Q_PROPERTY(QSizeF coveredSize READ coveredSize NOTIFY coveredSizeChanged)
    Q_PROPERTY(bool showTips READ showTips WRITE setShowTips NOTIFY showTipsChanged)
    Q_PROPERTY(bool tipOpen READ tipOpen WRITE setTipOpen NOTIFY tipOpenChanged)
    Q_PROPERTY(bool dismissedIntro READ dismissedIntro WRITE setDismissedIntro NOTIFY dismissedIntroChanged)
    Q_PROPERTY(bool firstDuet READ firstDuet WRITE setFirstDuet NOTIFY firstDuetChanged)
    Q_PROPERTY(QString learningBase READ learningBase NOTIFY learningBaseChanged)
    // Derived.
    Q_PROPERTY(bool navigationReady READ navigationReady NOTIFY stateChanged)
    Q_PROPERTY(QString card READ cardValue NOTIFY stateChanged)
    Q_PROPERTY(bool coversDesk READ coversDeskValue NOTIFY stateChanged)
    Q_PROPERTY(QString modalSheet READ modalSheetValue NOTIFY stateChanged)
    Q_PROPERTY(bool earPracticeOffered READ earPracticeOffered NOTIFY stateChanged)
    Q_PROPERTY(bool patternButton READ patternButton NOTIFY stateChanged)
    Q_PROPERTY(QStringList symbols READ symbols CONSTANT)
    Q_PROPERTY(bool hasTake READ hasTake NOTIFY stateChanged)
    // The take sheet shows only its Close button when it opened without a take. Decided as it opens:
    // inserting the take clears it, and the sheet then closes instead of turning into that button.
    Q_PROPERTY(bool emptyTakeSheet READ emptyTakeSheet NOTIFY stateChanged)
    Q_PROPERTY(bool stageReady READ stageReady NOTIFY stateChanged)
    Q_PROPERTY(quillmar::frame::EditSource3* scoreCommands READ scoreCommands CONSTANT)

public:
    enum Phase { active = 0, inactive = 1, background = 2 };
    Q_ENUM(Phase)
    // Where scene-storage fields go: Linux has no scene storage, so they are settings under this window.
    static constexpr std::string_view windowIdentifier = frame::studioWindowIdentifier;

    explicit StudioView3(QObject* parent = nullptr);
    StudioView3(stage::Studio* studio, std::shared_ptr<desk::Desk3> desk, platform::Defaults& defaults,
                QObject* parent = nullptr);
    ~StudioView3() override;

    // The root hands these over before the view appears.
    void setDesk(std::shared_ptr<desk::Desk3> desk);
    void setConsumeEntry(std::function<std::optional<tools::StudioEntry3>()> consume) {
        consumeEntry_ = std::move(consume);
    }
    // The platform's open-settings action; without one the window registry opens "settings".
    void setOpenSettings(std::function<void()> open) { openSettings_ = std::move(open); }
    // Where the demo song "Jade" is looked up; the program's own resources unless set.
    void setResources(engine::Resources resources) { resources_ = std::move(resources); }
    desk::Desk3* desk() const { return desk_.get(); }
    stage::Studio* studio() const { return studio_; }

    // Fields.
    QString skin() const { return skin_; }
    void setSkin(const QString& raw);
    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    QObject* deskObject() const { return desk_.get(); }
    int phase() const { return phase_; }
    void setPhase(int phase);
    QString name() const { return name_; }
    void setName(const QString& name);
    int rename() const { return rename_; }
    void setRename(int rename);
    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    double desktopHeight() const { return desktopHeight_; }
    void setDesktopHeight(double h);
    double wideHeight() const { return wideHeight_; }
    void setWideHeight(double h);
    double phoneHeight() const { return phoneHeight_; }
    void setPhoneHeight(double h);
    bool compactRows() const { return compactRows_; }
    void setCompactRows(bool on);
    bool slimMixer() const { return slimMixer_; }
    void setSlimMixer(bool on);
    bool folded() const { return folded_; }
    void setFolded(bool on);
    bool maximized() const { return maximized_; }
    void setMaximized(bool on);
    double drag() const { return drag_; }
    void setDrag(double d);
    bool pendingDelete() const { return pendingDelete_; }
    void setPendingDelete(bool on);
    bool details() const { return details_; }
    void setDetails(bool on);
    bool paired() const { return paired_; }
    void setPaired(bool on);
    bool editing() const { return editing_; }
    bool painted() const { return painted_; }
    void setPainted(bool on);
    bool readable() const { return readable_; }
    // The view has been painted in `window`: it makes what it deferred, and the frame that shows them makes
    // it readable (with start marks on, that frame is marked "readable"). Without a window it is at once.
    Q_INVOKABLE void paintedIn(QQuickWindow* window);
    void setEditing(bool on);
    // The window's pattern drafts, one store for its whole life.
    QObject* patterns() const { return patterns_.store.get(); }
    QString patternProject() const { return patternProject_; }
    QSizeF coveredSize() const;
    bool showTips() const { return showTips_; }
    void setShowTips(bool on);
    bool tipOpen() const { return tipOpen_; }
    void setTipOpen(bool on);
    bool dismissedIntro() const { return dismissedIntro_; }
    void setDismissedIntro(bool on);
    bool firstDuet() const { return firstDuet_; }
    void setFirstDuet(bool on);
    QString learningBase() const { return learningBase_; }

    // The pattern workspace's leave action: the drafts are written, then the workspace closes.
    Q_INVOKABLE void leavePatterns();

    // Derived.
    bool navigationReady() const;
    std::optional<desk::Sheet3> sheet() const;
    QString cardValue() const;
    bool coversDeskValue() const;
    QString modalSheetValue() const;
    QStringList symbols() const;
    bool hasTake() const;
    bool emptyTakeSheet() const { return sheet() == desk::Sheet3::take && !takeAtOpening_; }
    bool stageReady() const;
    bool patternButton() const;
    frame::EditSource3* scoreCommands() { return &scoreCommands_; }
    tools::StudioRouting3 routing() const;
    std::optional<StudioMenuTarget3> menuTarget() override;

    // The request path.
    void perform(const tools::StudioRequest3& request);
    void chooseTool(const tools::StudioRequest3& request);
    Q_INVOKABLE void openDirectory();
    bool earPracticeOffered() const;
    Q_INVOKABLE void earPracticeFromLearning();
    // Requests by their text ("tool:notes", "add:4", ...); an unknown text does nothing.
    Q_INVOKABLE void perform(const QString& request);
    Q_INVOKABLE void chooseTool(const QString& request);

    // Rename.
    Q_INVOKABLE void editName(int selector);
    // The rename alert's OK: the text as typed; an empty text, or the one the field started on, changes
    // nothing.
    Q_INVOKABLE void commitRename();
    // The alert was dismissed: `rename` goes back to 0 through a queued call.
    Q_INVOKABLE void renameDismissed();

    // The body's handlers.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void contentSize(double width, double height);
    Q_INVOKABLE bool landscape(double width, double height) const;
    Q_INVOKABLE void scrimTapped();
    Q_INVOKABLE void writeModalSheet(const QString& sheet);
    // The window's own closing buttons ("Close" of an empty take sheet, "Done" of the settings): the
    // presented sheet goes to none; with none already, nothing happens.
    Q_INVOKABLE void closeSheet();
    // What the modal sheet's panel starts from, taken when it is made: the desk, the stage, the score
    // revision, the cursor (beats), the current bar and the focused track's index.
    Q_INVOKABLE QVariantMap sheetStart() const;
    // The focused track's id: the identity of the track editors, which start afresh when it changes.
    Q_INVOKABLE QString focusIdentity() const;
    // The learning path's start: the output device's unique id (what the players select by), the related
    // lesson's tab and instrument, and the first-duet flag.
    Q_INVOKABLE QVariantMap learningStart() const;
    // Opens a practice piece (a project document in JSON) chosen in the learning path as the project: only
    // while the learning card shows and the stage produces; the card closes first.
    Q_INVOKABLE void openLearningPiece(const QString& json);
    void openLearningPiece(document::Opus piece);
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void importFinished(const QString& path, const QString& failure);
    Q_INVOKABLE void exportFinished(const QString& fileName, const QString& failure);
    Q_INVOKABLE void dismissError();
    // The importer offers any file for a project, audio first otherwise.
    // Where the save panel opens: the user's documents folder.
    Q_INVOKABLE QUrl exportFolder() const;
    Q_INVOKABLE bool importsProject() const { return desk_ && desk_->kind == "project"; }

signals:
    void skinChanged();
    void studioChanged();
    void deskChanged();
    void phaseChanged();
    void nameChanged();
    void renameChanged();
    void zoomChanged();
    void layoutChanged();
    void foldedChanged();
    void maximizedChanged();
    void dragChanged();
    void pendingDeleteChanged();
    void detailsChanged();
    void editingChanged();
    void paintedChanged();
    void readableChanged();
    void patternProjectChanged();
    void coveredSizeChanged();
    void showTipsChanged();
    void tipOpenChanged();
    void dismissedIntroChanged();
    void firstDuetChanged();
    void learningBaseChanged();
    void stateChanged();

private:
    void readDefaults();
    void store(std::string_view key, platform::DefaultsValue value);
    void watchDesk();
    void watchStudio();
    void projectAction(tools::ProjectAction3 action);
    void openTool(tools::StudioTool3 tool);
    void showTab(int tab);
    void onSheetChanged();

    QPointer<stage::Studio> studio_;
    std::shared_ptr<desk::Desk3> desk_;
    platform::Defaults* defaults_;
    std::function<std::optional<tools::StudioEntry3>()> consumeEntry_;
    std::function<void()> openSettings_;
    std::optional<engine::Resources> resources_;
    ScoreCommands3 scoreCommands_;
    PatternDrafts3 patterns_;
    QList<QMetaObject::Connection> deskWatch_;
    QList<QMetaObject::Connection> studioWatch_;

    QString skin_ = "candy";
    int phase_ = active;
    QString name_;
    // The name the rename field started on, as the window showed it.
    QString shownName_;
    int rename_ = 0;
    int zoom_ = 1;
    double desktopHeight_ = 0;
    double wideHeight_ = 0;
    double phoneHeight_ = 0;
    bool compactRows_ = false;
    bool slimMixer_ = true;
    bool folded_ = false;
    bool maximized_ = false;
    double drag_ = 0;
    bool pendingDelete_ = false;
    bool details_ = false;
    bool paired_ = true;
    bool editing_ = false;
    bool painted_ = false;
    bool readable_ = false;
    QString patternProject_;
    std::optional<Size3> coveredSize_;
    Size3 size_;
    bool showTips_ = true;
    bool tipOpen_ = false;
    bool dismissedIntro_ = false;
    bool firstDuet_ = false;
    QString learningBase_;
    std::optional<desk::Sheet3> lastSheet_;
    bool takeAtOpening_ = false;
    int lastTab_ = 0;
    bool storing_ = false;
};

}  // namespace quillmar::window
