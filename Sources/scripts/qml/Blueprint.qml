// The least rig editor: the track's name, a note that the editor is not in this version and a way out,
// until the full blueprint editor takes this name.
import QtQuick
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Scripts

Item {
    id: blueprint
    property var s: null
    property var desk: null
    property var close: null
    readonly property bool en: StudioLanguage.english

    objectName: "Blueprint"
    implicitWidth: 520
    implicitHeight: 320

    FocusedTrack3 {
        id: track
        desk: blueprint.desk || null
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Symbol { name: "guitars"; color: Skin.accent; size: 17 }
            Text {
                objectName: "blueprint.track"
                Layout.fillWidth: true
                text: blueprint.en ? StudioLanguage.label(track.name, true) : track.name
                color: Skin.titleInk
                font: Fonts.font("default", "bold", 17)
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Pad {
                objectName: "blueprint.close"
                symbol: "xmark"
                h: 30
                Accessible.name: blueprint.en ? "Close" : "关闭"
                enabled: blueprint.close !== null
                onClicked: blueprint.close()
            }
        }
        // Until the editor itself is here, the sheet says so in the tool's own words.
        Column {
            objectName: "blueprint.absent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 4
            topPadding: 24
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: blueprint.en ? "Effects blueprint" : "效果器蓝图"
                color: Skin.titleInk
                font: Fonts.font("default", "bold", 15)
            }
            Text {
                objectName: "blueprint.note"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: blueprint.en ? "This tool is not available in this version." : "此版本暂不提供该工具。"
                color: Skin.muted
                font: Fonts.font("default", "regular", 13)
            }
        }
    }
}
