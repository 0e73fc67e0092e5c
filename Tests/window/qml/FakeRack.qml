import QtQuick

// Stands in for the performance desk: it only keeps the phase the window gives it.
Item {
    objectName: "fakeRack"
    property QtObject studio
    property int scenePhase: 0
}
