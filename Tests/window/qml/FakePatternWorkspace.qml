import QtQuick

// The pattern workspace as the window hosts it: it takes the desk, the view and the drafts, and hears
// the window's phase.
Rectangle {
    objectName: "fakePatternWorkspace"
    property QtObject desk
    property var view
    property QtObject workspace
    property int scenePhase: 0
    color: "#336699"
}
