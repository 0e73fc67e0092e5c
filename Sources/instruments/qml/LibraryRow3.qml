import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame

// One entry of the instrument library: preview, the name and its detail, the piano's voice button, the
// remove button of an added instrument and the main button. Every value comes from the row model.
Rectangle {
    id: row
    objectName: "library.row." + identity

    required property int index
    required property string identity
    required property int track
    required property string name
    required property string detail
    required property bool modeled
    required property bool selected
    required property bool available
    required property bool previewing
    required property bool voiceButton
    required property bool removeButton
    required property string mainTitle
    required property string mainSymbol
    required property bool mainLit
    required property string previewLabel
    property QtObject library
    property bool english

    readonly property color tint: (Skin.skin, Skin.track(track))
    readonly property bool light: Skin.isLight

    implicitHeight: content.implicitHeight + 14
    radius: 5
    color: selected ? Qt.rgba(tint.r, tint.g, tint.b, light ? 0.16 : 0.11)
                    : light ? Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.12) : Qt.rgba(0, 0, 0, 0.22)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 6

        Pad {
            objectName: "library.preview." + row.identity
            symbol: "speaker.wave.2.fill"
            on: row.previewing
            h: 31
            enabled: row.available
            opacity: row.available ? 1 : 0.3
            Accessible.name: row.previewLabel
            ToolTip.text: row.previewLabel
            ToolTip.visible: hovered
            onClicked: row.library.previewEntry(row.index)
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 10
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: row.name
                color: row.tint
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                font: Fonts.font("system", "semibold", 14)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    objectName: "library.modeled." + row.identity
                    visible: row.modeled
                    text: row.english ? "Modeled" : "模拟"
                    color: Skin.isClassic ? Skins.gold : Skin.accent
                    font: Fonts.font("system", "bold", 12)
                }
                Text {
                    // A small preferred width lets the text take exactly the room left, shrinking into it.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    text: row.detail
                    color: row.light ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12 * 0.8
                    font: Fonts.font("system", "regular", 12)
                }
            }
        }

        Pad {
            objectName: "library.voices"
            visible: row.voiceButton
            symbol: "pianokeys"
            h: 29
            ToolTip.text: row.english ? "Change piano voice" : "切换钢琴音色"
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: row.library.showVoices()
        }
        Pad {
            objectName: "library.remove." + row.identity
            visible: row.removeButton
            symbol: "minus"
            h: 29
            ToolTip.text: row.english ? "Remove" : "移除"
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            onClicked: row.library.askRemovalOf(row.track)
        }
        Pad {
            objectName: "library.main." + row.identity
            text: row.mainTitle
            symbol: row.mainSymbol
            on: row.mainLit
            h: 31
            onClicked: row.library.chooseEntry(row.index)
        }
    }
}
