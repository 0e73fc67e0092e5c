import QtQuick

// A sheet panel of another library as the window sees it: it takes only the desk, and asks to close.
Rectangle {
    objectName: "fakeSheetPanel"
    property QtObject desk
    signal dismissed()
    implicitWidth: 300
    implicitHeight: 200
    color: "#336699"
}
