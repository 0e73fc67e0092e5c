import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// The selected cable's row: mute, gain and pan, a menu and the close tool. It keeps nothing: each change
// goes to the session as an edit found by the cable's id, and the sliders write only on user moves.
RowLayout {
    id: row

    required property QtObject model
    required property QtObject session
    required property var cable
    property color ink: "white"
    readonly property bool english: StudioLanguage.english
    readonly property string cableId: cable && cable.id ? cable.id : ""
    function t(zh, en) { return english ? en : zh }

    spacing: 8
    implicitHeight: 34
    enabled: model.editsOpen

    function pressed(down) {
        if (down) {
            if (row.model.editsOpen) row.session.drag(true)
        } else {
            row.session.drag(false)
        }
    }

    Symbol {
        objectName: "audio.cableSourceMuted"
        visible: row.cable.sourceMuted === true
        name: "speaker.slash.fill"
        color: row.Skin.accent
        size: 14
        ToolTip.text: row.t("音源已静音。在音源上取消静音。", "Unmute the source on its card.")
        Accessible.name: row.t("音源已静音", "Source muted")
    }
    Text {
        objectName: "audio.cableLabel"
        Layout.fillWidth: true
        text: row.cable.label || ""
        elide: Text.ElideMiddle
        color: row.ink
        font: Fonts.font("system", "bold", 12)
    }
    Pad {
        objectName: "audio.cableMute"
        symbol: row.cable.muted ? "speaker.slash.fill" : "speaker.wave.2"
        on: row.cable.muted === true
        h: 28
        Accessible.name: row.t("静音", "Mute")
        onClicked: row.model.setMuted(row.cableId, !row.cable.muted)
    }
    Slider {
        objectName: "audio.cableGain"
        Layout.preferredWidth: 118
        from: -60
        to: 12
        value: row.cable.gainDB || 0
        Accessible.name: row.t("增益", "Gain")
        onMoved: row.model.setGain(row.cableId, value)
        onPressedChanged: row.pressed(pressed)
    }
    Text {
        objectName: "audio.cableGainText"
        Layout.preferredWidth: 72
        horizontalAlignment: Text.AlignHCenter
        text: row.cable.gainText || ""
        color: row.ink
        font: Fonts.font("monospaced", "regular", 12)
    }
    Slider {
        objectName: "audio.cablePan"
        Layout.preferredWidth: 82
        from: -1
        to: 1
        value: row.cable.pan || 0
        Accessible.name: row.t("声像", "Pan")
        onMoved: row.model.setPan(row.cableId, value)
        onPressedChanged: row.pressed(pressed)
    }
    Text {
        objectName: "audio.cablePanText"
        Layout.preferredWidth: 40
        horizontalAlignment: Text.AlignHCenter
        text: row.cable.panText || ""
        color: row.ink
        font: Fonts.font("monospaced", "regular", 12)
    }
    StudioMenuStyle3 {
        objectName: "audio.cableMenu"
        symbol: "ellipsis.circle"
        color: row.ink
        onClicked: cableMenu.open()
        menu: Menu {
            id: cableMenu
            MenuItem {
                objectName: "audio.cableReset"
                text: row.t("重置音量和声像", "Reset gain and pan")
                onTriggered: row.model.reset(row.cableId)
            }
            MenuItem {
                objectName: "audio.cableDisconnect"
                text: row.t("断开连线", "Disconnect")
                enabled: row.session.readyToEdit
                onTriggered: row.model.disconnect(row.cableId)
            }
            MenuItem {
                objectName: "audio.cableRemoveSource"
                text: row.t("移除音源", "Remove source")
                enabled: row.session.readyToEdit
                onTriggered: row.model.removeSource(row.cableId)
            }
        }
    }
    AudioTool3 {
        objectName: "audio.cableClose"
        icon: "xmark"
        title: row.t("关闭", "Close")
        onAction: row.model.deselect()
    }
}
