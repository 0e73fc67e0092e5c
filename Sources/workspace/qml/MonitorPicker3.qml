import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// Where the monitored buses are heard, and the choice of that output; a plain indicator while the
// session is not ready to edit.
StudioMenuStyle3 {
    id: picker

    required property QtObject model
    property bool ready: false
    property color ink: "white"
    readonly property var texts: model.monitor
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }

    objectName: "audio.monitor"
    enabled: ready
    implicitWidth: Math.min(220, face.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 34
    AudioTip3 {
        text: picker.texts.summary || ""
        over: picker.hovered
        pressed: picker.pressed
    }
    Accessible.name: t("监听输出", "Monitor output")
    Accessible.description: texts.summary || ""

    readonly property color labelInk: texts.offline ? Skin.accent : ink

    contentItem: Row {
        id: face
        spacing: 8
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: "headphones"; size: 15; color: picker.labelInk }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                objectName: "audio.monitorCaption"
                text: picker.texts.caption || ""
                color: AudioKit3.at(picker.Skin.muted, picker.Skin.isLight ? 1 : 0.76)
                font: Fonts.font("system", "medium", 10.5)
            }
            Text {
                objectName: "audio.monitorDevice"
                text: picker.texts.device || ""
                width: Math.min(implicitWidth, 160)
                elide: Text.ElideMiddle
                color: picker.labelInk
                font: Fonts.font("system", "medium", 12.5)
            }
        }
        Symbol {
            visible: picker.ready
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 10
            color: picker.labelInk
        }
    }
    onClicked: menu.open()
    menu: Menu {
        id: menu
        MenuItem {
            enabled: false
            text: picker.t("监听总线", "Monitored buses") + " · " + (picker.texts.buses || "")
        }
        MenuSeparator {}
        Instantiator {
            model: picker.texts.ports || []
            delegate: MenuItem {
                id: port
                required property var modelData
                objectName: "audio.monitorPort." + modelData.id
                text: modelData.name
                icon.source: modelData.current ? AudioKit3.menuIcon(port, "checkmark") : ""
                checkable: false
                onTriggered: picker.model.chooseMonitor(modelData.id)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
