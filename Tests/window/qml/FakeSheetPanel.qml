import QtQuick

// A sheet panel of another library as the window sees it: it takes the desk and the centre's view, and
// asks to close.
Rectangle {
    objectName: "fakeSheetPanel"
    property QtObject desk
    property var view
    signal dismissed()
    implicitWidth: 300
    implicitHeight: 200
    color: "#336699"
}
