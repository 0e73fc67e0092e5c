import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

// The full-screen button: the focus window to full screen and back.
Pad {
    id: zoom
    readonly property string words: StudioLanguage.english ? "Toggle full screen" : "切换全屏"

    objectName: "windowZoom"
    symbol: "arrow.up.left.and.arrow.down.right"
    on: false
    h: 30
    Accessible.name: words
    ToolTip.visible: hovered
    ToolTip.text: words
    onClicked: FullScreen3.toggle()
}
