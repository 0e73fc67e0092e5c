// The versions sheet: the stored versions with their sizes, what restoring the chosen one would change,
// snapshots and the restore. The presenting view draws the background.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Scripts

FocusScope {
    id: sheet
    required property var desk
    property var view: null
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    objectName: "Versions3"
    implicitWidth: 700
    implicitHeight: 540
    focus: true

    VersionsSheet3 {
        id: model
        desk: sheet.desk
    }
    Component.onCompleted: model.shown()

    Keys.onEscapePressed: model.close()
    Shortcut {
        sequence: "Escape"
        onActivated: model.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            // The title gives way in a narrow window, so its buttons stay inside the card.
            Text {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: sheet.english ? "Project versions" : "工程版本库"
                color: Skin.accent
                font: Fonts.font("default", "bold", 22)
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Pad {
                objectName: "versions.snapshot"
                text: sheet.english ? "Save snapshot" : "保存快照"
                symbol: "plus"
                h: 32
                onClicked: model.snapshot()
            }
            Pad {
                objectName: "versions.close"
                text: sheet.english ? "Close" : "关闭"
                onClicked: model.close()
            }
        }

        Text {
            objectName: "versions.storage"
            // A narrow card cuts the line rather than widening every row past its edge.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: model.storageLine
            color: Qt.alpha(sheet.ink, 0.7)
            font: Fonts.font("monospaced", "regular", 12)
            textFormat: Text.PlainText
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListView {
                id: list
                objectName: "versions.list"
                anchors.fill: parent
                clip: true
                spacing: 4
                model: model.rows
                delegate: StudioPress3 {
                    id: row
                    required property var modelData
                    readonly property bool chosen: modelData.path === model.item
                    width: list.width
                    implicitHeight: 36
                    objectName: "versions.row." + modelData.name
                    Accessible.name: modelData.name
                    onClicked: model.choose(modelData.path)
                    contentItem: RowLayout {
                        spacing: 8
                        Symbol {
                            name: row.chosen ? "checkmark.circle.fill" : "music.note.list"
                            color: row.chosen ? Skin.accent : sheet.ink
                            Behavior on color { Motion3Color {} }
                            size: 16
                        }
                        Text {
                            text: row.modelData.name
                            color: row.chosen ? Skin.accent : sheet.ink
                            Behavior on color { Motion3Color {} }
                            font: Fonts.font("default", "bold", 14)
                            textFormat: Text.PlainText
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: row.modelData.size
                            color: Qt.alpha(sheet.ink, 0.7)
                            font: Fonts.font("monospaced", "regular", 12)
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            Text {
                objectName: "versions.empty"
                anchors.centerIn: parent
                visible: list.count === 0
                text: sheet.english ? "Click Save snapshot to keep the current version." : "点「保存快照」保留当前版本。"
                color: Qt.alpha(sheet.ink, 0.6)
                font: Fonts.font("default", "regular", 14)
                textFormat: Text.PlainText
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            Text {
                objectName: "versions.note"
                width: sheet.width - 36
                text: model.note
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                color: sheet.ink
                font: Fonts.font("default", "regular", 13)
                textFormat: Text.PlainText
            }
        }

        // Until a version is read there is nothing to restore, and the button must look it: unlit and
        // faded, not only deaf to clicks. The fade sits outside the button, whose press sets its own opacity.
        Item {
            objectName: "versions.restore.frame"
            implicitWidth: restore.implicitWidth
            implicitHeight: restore.implicitHeight
            opacity: restore.enabled ? 1 : 0.45
            Pad {
                id: restore
                objectName: "versions.restore"
                anchors.fill: parent
                text: sheet.english ? "Restore selected version" : "恢复所选版本"
                symbol: "arrow.counterclockwise"
                on: enabled
                h: 32
                enabled: model.proposed
                onClicked: model.restore()
            }
        }
    }
}
