import QtQuick
import QtQuick.Window
import Quillmar.Frame

// The title bar and the edge bands over a stand-in window that counts what it is asked to do.
Item {
    width: 600
    height: 240
    property alias target: fake

    QtObject {
        id: fake
        property int moves: 0
        property int resizes: 0
        property int edges: 0
        property int minimizes: 0
        property int closes: 0
        property int visibility: Window.Windowed
        property string chromeLabel: "Velun Studio"
        property color chromeInk: "#FF0000"
        property size chromeLabelSize: Qt.size(116, 24)
        function startSystemMove() { ++moves; return true }
        function startSystemResize(e) { ++resizes; edges = e; return true }
        function showMaximized() { visibility = Window.Maximized }
        function showNormal() { visibility = Window.Windowed }
        function showMinimized() { ++minimizes }
        function close() { ++closes }
    }

    StudioTitleBar3 {
        objectName: "bar"
        target: fake
        width: parent.width
    }
    WindowEdges3 {
        target: fake
        anchors.fill: parent
    }
}
