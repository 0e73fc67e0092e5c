import QtQuick
import Quillmar.Frame
import QtQuick.Templates as T

// A clock or counter whose width never jumps: the template sizes the cell (laid out, not drawn), the
// value is centred over it, shrinking to 0.72 of the font size and then cut off when it does not fit.
// Font and colour come from the surroundings.
T.Control {
    id: cell

    property string template
    property string value
    property color color: palette.windowText

    readonly property real fontPixels: font.pixelSize > 0 ? font.pixelSize : font.pointSize * 4 / 3

    padding: 0
    implicitWidth: sizer.implicitWidth
    implicitHeight: sizer.implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: value

    Text {
        id: sizer
        text: cell.template
        font: cell.font
        opacity: 0
        Accessible.ignored: true
    }

    contentItem: Text {
        text: cell.value
        font: cell.font
        color: cell.color
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(1, Math.floor(cell.fontPixels * 0.72))
        minimumPointSize: Math.max(1, cell.font.pointSize * 0.72)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
