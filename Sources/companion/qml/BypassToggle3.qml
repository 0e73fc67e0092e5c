import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// The bypass control of a rack: in the companion's own window a small switch tinted with the accent, in
// the studio's sheet a plain check box. It is on while the effect, or the whole chain, is bypassed.
Item {
    id: root

    property bool standalone
    property string text
    property bool checked
    property font font: AudioKit3.callout
    property string accessibleName: text
    signal toggled(bool checked)

    implicitWidth: control.item ? control.item.implicitWidth : 0
    implicitHeight: control.item ? control.item.implicitHeight : 0

    Loader {
        id: control
        anchors.fill: parent
        sourceComponent: root.standalone ? switchForm : boxForm
    }

    Component {
        id: switchForm
        Switch {
            id: toggle
            text: root.text
            checked: root.checked
            padding: 2
            spacing: 6
            palette.highlight: root.Skin.accent
            Accessible.name: root.accessibleName
            onToggled: root.toggled(checked)
            indicator.scale: 0.8
            contentItem: Text {
                leftPadding: toggle.indicator.width * 0.8 + toggle.spacing
                text: toggle.text
                font: root.font
                color: AudioKit3.ink(root.Skin)
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Component {
        id: boxForm
        CheckBox {
            id: box
            text: root.text
            checked: root.checked
            Accessible.name: root.accessibleName
            onToggled: root.toggled(checked)
            contentItem: Text {
                leftPadding: box.indicator.width + 4
                text: box.text
                font: root.font
                color: AudioKit3.ink(root.Skin)
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
