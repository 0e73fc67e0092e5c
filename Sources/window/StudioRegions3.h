#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <limits>

class QQuickItem;

#include "window/StudioLayoutModel.h"

namespace quillmar::window {

class StudioView3;

// What the header, toolbar, transport, dock and footer read: the layout model's results for a size over
// the window's state and the open project, as maps QML binds to. Recomputed on every call; QML calls
// again when `changed` fires.
class StudioRegions3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* view READ viewObject WRITE setViewObject NOTIFY changed)
    Q_PROPERTY(bool accessibilityText READ accessibilityText WRITE setAccessibilityText NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit StudioRegions3(QObject* parent = nullptr);

    QObject* viewObject() const;
    void setViewObject(QObject* view);
    bool accessibilityText() const noexcept { return accessibilityText_; }
    void setAccessibilityText(bool on);
    int revision() const noexcept { return revision_; }

    // The model's input for this window and project at this size.
    StudioLayoutModel::Input input(double width, double height) const;

    Q_INVOKABLE QString arrangement(double width, double height) const;
    // `laneShare` and `laneNeed`: what the lanes and the editor area share as laid out now, and what the
    // lanes' rows take (0: not known).
    Q_INVOKABLE QVariantMap standard(double width, double height, double laneShare = 0, double laneNeed = 0) const;
    Q_INVOKABLE QVariantMap landscape(double width, double height) const;
    Q_INVOKABLE QVariantMap toolbar(double width) const;
    // `room`: what the dock's other parts leave its tab row (no cap when left out).
    Q_INVOKABLE QVariantMap dock(double width, double height,
                                 double room = std::numeric_limits<double>::infinity()) const;
    // The project's title line and summary, in the header's two forms.
    Q_INVOKABLE QString title() const;
    Q_INVOKABLE QString summary(bool compact) const;
    Q_INVOKABLE QString studioLabel() const;
    Q_INVOKABLE QString clockText(double seconds) const;
    Q_INVOKABLE QString progressText(const QVariant& progress) const;
    Q_INVOKABLE QString barText() const;
    // The cursor's time ("%02d:%02d") and its bar's metre ("6/8").
    Q_INVOKABLE QString elapsedText() const;
    Q_INVOKABLE QString meterText() const;
    Q_INVOKABLE QString focusedName() const;
    Q_INVOKABLE QString hintText() const;
    Q_INVOKABLE QString metersText() const;
    // The editor tool of a dock tab: {title, icon, tip}; a tab outside 0–7 has none (an empty map).
    Q_INVOKABLE QVariantMap editorTool(int tab) const;
    Q_INVOKABLE QStringList trackNames() const;
    Q_INVOKABLE int focusedInstrument() const;
    Q_INVOKABLE bool hasLoop() const;
    Q_INVOKABLE int bars() const;
    Q_INVOKABLE int tracks() const;
    // The zoom rules and what the resize handle stores.
    Q_INVOKABLE int zoomOut(int zoom) const { return StudioLayoutModel::zoomOut(zoom); }
    Q_INVOKABLE int zoomIn(int zoom) const { return StudioLayoutModel::zoomIn(zoom); }
    Q_INVOKABLE bool canZoomIn(int zoom) const { return StudioLayoutModel::canZoomIn(zoom, bars()); }
    Q_INVOKABLE double dragEnd(double height, double dy, double windowHeight) const {
        return StudioLayoutModel::dragEnd(height, dy, windowHeight);
    }
    Q_INVOKABLE double stepped(double height, bool up) const { return StudioLayoutModel::stepped(height, up); }
    // Writes the preferred height that the standard arrangement selects for this size.
    Q_INVOKABLE void setPreference(double width, double height, double value);
    Q_INVOKABLE void focusTrack(int index);
    // The project's edit target as the toolbar's arrows see it: {undoTitle, redoTitle, canUndo, canRedo}.
    Q_INVOKABLE QVariantMap scoreTarget();
    Q_INVOKABLE void step(bool forward);
    // True while a text editor in `item`'s window has the active focus.
    Q_INVOKABLE bool textFocused(QQuickItem* item) const;
    // Space: starts a render or stops the running one, unless a text editor has the focus. True when it acted.
    Q_INVOKABLE bool space(QQuickItem* item);
    // Gives `item`'s window the look of the view's skin (colour, scheme, label, icon).
    Q_INVOKABLE void applyChrome(QQuickItem* item) const;

    // The project menu's entries for `ChoiceMenu3`; the agent switch's request is "agent".
    Q_INVOKABLE QVariantList projectMenu(bool compact) const;
    // The agent switch: stops or starts local agent control; a failed start leaves the flag off and puts
    // its text into the desk's error line.
    Q_INVOKABLE void toggleAgent();

signals:
    void changed();

private:
    void touch();

    QPointer<StudioView3> view_;
    bool accessibilityText_ = false;
    int revision_ = 0;
    QList<QMetaObject::Connection> links_;
};

}  // namespace quillmar::window
