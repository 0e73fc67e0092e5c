import QtQuick

// The shared horizontal strip: its content, padded by 2 on every side, scrolls sideways without visible
// scroll indicators. Put the content in `content` (one item; the strip takes its implicit size).
Flickable {
    id: strip

    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height + 4
    contentWidth: holder.childrenRect.width + 4
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Item {
        id: holder
        x: 2
        y: 2
        width: childrenRect.width
        height: childrenRect.height
    }
}
