import QtQuick

// The shared sideways strip: its content, padded by 2 on every side, scrolls horizontally when it is wider
// than the strip, with no scroll indicators. Give it a height (or take its implicit one). `clipped` false
// lets content rise past the bounds (the transport's floating start note).
Flickable {
    id: strip

    default property alias content: holder.data
    property bool clipped: true

    implicitWidth: holder.width + 4
    implicitHeight: holder.height + 4
    contentWidth: holder.width + 4
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width
    clip: clipped

    Item {
        id: holder
        x: 2
        y: 2
        width: childrenRect.width
        height: childrenRect.height
    }
}
