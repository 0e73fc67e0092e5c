// Bands 6 wide along the edges and corners of a frameless window; pressing one asks the desktop to
// resize the window from that edge, so its own snapping and size limits apply.
import QtQuick
import QtQuick.Window

Item {
    id: edges
    // The window: `startSystemResize(edges)` and `visibility`.
    required property var target
    readonly property real band: 6
    readonly property bool free: target ? (target.visibility !== Window.Maximized
                                           && target.visibility !== Window.FullScreen) : false

    objectName: "studio.edges"
    visible: free

    Repeater {
        model: [
            { e: Qt.LeftEdge, x: 0, y: 1, w: 0, h: 1, cursor: Qt.SizeHorCursor },
            { e: Qt.RightEdge, x: 2, y: 1, w: 0, h: 1, cursor: Qt.SizeHorCursor },
            { e: Qt.TopEdge, x: 1, y: 0, w: 1, h: 0, cursor: Qt.SizeVerCursor },
            { e: Qt.BottomEdge, x: 1, y: 2, w: 1, h: 0, cursor: Qt.SizeVerCursor },
            { e: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 0, h: 0, cursor: Qt.SizeFDiagCursor },
            { e: Qt.BottomEdge | Qt.RightEdge, x: 2, y: 2, w: 0, h: 0, cursor: Qt.SizeFDiagCursor },
            { e: Qt.TopEdge | Qt.RightEdge, x: 2, y: 0, w: 0, h: 0, cursor: Qt.SizeBDiagCursor },
            { e: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: 2, w: 0, h: 0, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            // Column/row 0 is the leading band, 1 the span between, 2 the trailing band.
            x: modelData.x === 0 ? 0 : modelData.x === 1 ? edges.band : edges.width - edges.band
            y: modelData.y === 0 ? 0 : modelData.y === 1 ? edges.band : edges.height - edges.band
            width: modelData.w === 1 ? edges.width - 2 * edges.band : edges.band
            height: modelData.h === 1 ? edges.height - 2 * edges.band : edges.band
            cursorShape: modelData.cursor
            acceptedButtons: Qt.LeftButton
            onPressed: if (edges.target) edges.target.startSystemResize(modelData.e)
        }
    }
}
