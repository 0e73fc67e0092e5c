// The focus button: strips the desk down to the playable surface, or brings the controls back.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio

Pad {
    id: focus
    required property QtObject rack
    required property QtObject studio
    property bool focusOn: false
    property bool iconOnly: false
    readonly property bool en: studio ? studio.enMode : false
    objectName: "stage.focus"
    text: iconOnly ? "" : focusOn ? (en ? "Controls" : "控制") : (en ? "Focus" : "专注")
    symbol: focusOn ? "slider.horizontal.3" : "viewfinder"
    on: focusOn
    h: 44
    Accessible.name: focusOn ? (en ? "Show controls" : "显示演奏控制") : (en ? "Focus on playing" : "专注弹奏")
    onClicked: rack.toggleFocus()
}
