import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The two-line heading of an audio window: the title (with a chevron when it switches something) over
// the detail in muted ink. Its whole rectangle is the hit area of whatever holds it.
Item {
    id: root

    property string title
    property string detail
    property bool canSwitch: false

    implicitWidth: Math.max(titleRow.implicitWidth, detailText.implicitWidth)
    implicitHeight: 34
    height: 34

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: root.width
        spacing: 1
        Row {
            id: titleRow
            spacing: 5
            width: Math.min(implicitWidth, root.width)
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - (chevron.visible ? chevron.width + 5 : 0))
                text: root.title
                font: Fonts.font("system", "semibold", 15)
                color: AudioKit3.ink(root.Skin)
                maximumLineCount: 1
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            Symbol {
                id: chevron
                objectName: "headingChevron"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.canSwitch
                name: "chevron.down"
                size: 9
                color: AudioKit3.muted(root.Skin)
            }
        }
        Text {
            id: detailText
            width: Math.min(implicitWidth, root.width)
            text: root.detail
            font: Fonts.font("system", "regular", 11.5)
            color: AudioKit3.muted(root.Skin)
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }
}
