import QtQuick

// The learning card's panel as the window starts it; it closes only through the view.
Rectangle {
    objectName: "fakeLearningPath"
    property QtObject view
    property QtObject desk
    property string device
    property bool firstDuet
    property int relatedInstrument
    property int relatedTab
    implicitWidth: 300
    implicitHeight: 200
    color: "#336699"
}
