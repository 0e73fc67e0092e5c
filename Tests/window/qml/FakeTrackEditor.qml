import QtQuick

// A track editor of another library as the dock hosts it.
Item {
    objectName: "fakeTrackEditor"
    property QtObject desk
    property real pianoHeight: 0
}
