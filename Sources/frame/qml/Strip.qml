// A row that scrolls sideways when it does not fit: no scroll indicators, its content padded by 2 points.
// `clipped` false lets content rise past the bounds (the transport's floating start note).
import QtQuick

Flickable {
    id: strip
    default property alias content: row.data
    property bool clipped: true

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    contentWidth: row.implicitWidth + 4
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width
    clip: clipped

    Row {
        id: row
        x: 2
        y: 2
    }
}
