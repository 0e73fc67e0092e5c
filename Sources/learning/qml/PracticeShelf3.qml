import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Learning

// The shelf of kept practice pieces, newest first, listed each time it comes on screen. A chosen piece
// opens as a copy after a confirmation; the host hears `opened` (the C++ host's `open` gets the project).
ColumnLayout {
    id: root
    objectName: "PracticeShelf3"
    readonly property PracticeShelfModel3 shelf: model
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    property bool expanded: false
    signal opened(string id)
    signal openedProject(string text)

    spacing: 6

    PracticeShelfModel3 {
        id: model
        onOpened: id => root.opened(id)
        onOpenedProject: text => root.openedProject(text)
    }
    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()
    onVisibleChanged: visible ? model.appear() : model.disappear()

    ColumnLayout {
        objectName: "learn.pieces"
        visible: model.count > 0
        Layout.fillWidth: true
        spacing: 6

        StudioPress3 {
            objectName: "learn.pieces.header"
            Layout.fillWidth: true
            implicitHeight: 44
            Accessible.role: Accessible.Button
            Accessible.name: model.label
            onClicked: root.expanded = !root.expanded
            contentItem: RowLayout {
                spacing: 8
                Symbol { name: "folder"; size: 16; color: Skin.accent }
                Label {
                    Layout.fillWidth: true
                    text: model.label
                    font.pixelSize: 16
                    font.bold: true
                    color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
                }
                Symbol { name: "chevron.down"; rotation: root.expanded ? 0 : -90; size: 12; color: Skin.muted }
            }
        }

        ColumnLayout {
            visible: root.expanded
            Layout.fillWidth: true
            spacing: 6
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Skin.muted
                text: root.t("点一份作品，在编曲台里继续。原练习保留在本机。",
                             "Open a copy in Studio to keep arranging. The saved practice stays here.")
            }
            Column {
                Layout.fillWidth: true
                spacing: 3
                Repeater {
                    model: root.expanded ? model.rows : []
                    delegate: StudioPress3 {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "learn.pieces.row" + index
                        width: parent ? parent.width : 0
                        implicitHeight: Math.max(44, lines.implicitHeight + 12)
                        enabled: !model.reading
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        onClicked: model.select(modelData.file)
                        contentItem: RowLayout {
                            spacing: 8
                            Symbol { name: "music.note"; size: 14; color: Skin.accent }
                            ColumnLayout {
                                id: lines
                                Layout.fillWidth: true
                                spacing: 1
                                Label {
                                    Layout.fillWidth: true
                                    elide: Text.ElideRight
                                    text: row.modelData.title
                                    font.pixelSize: 14
                                    color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
                                }
                                Label {
                                    visible: row.modelData.date !== ""
                                    text: row.modelData.date
                                    font.pixelSize: 11
                                    color: Skin.muted
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Label {
        objectName: "learn.pieces.error"
        visible: model.error !== ""
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        text: model.error
        color: Skin.accent
    }

    Dialog {
        id: confirm
        objectName: "learn.pieces.confirm"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        visible: model.selection !== ""
        title: root.t("将保留当前工程的版本，打开练习副本。", "Keep a version of the current project and open this copy?")
        onClosed: model.dismiss()
        padding: 16
        background: Rectangle {
            color: Skin.panel
            radius: 12
            border.color: Skin.outline
        }
        header: Label {
            padding: 16
            bottomPadding: 0
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            font.bold: true
            text: confirm.title
            color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
        }
        footer: RowLayout {
            spacing: 8
            Item { implicitWidth: 8 }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "learn.pieces.cancel"
                h: 44
                text: root.t("取消", "Cancel")
                onClicked: confirm.close()
            }
            Pad {
                objectName: "learn.pieces.open"
                h: 44
                on: true
                text: root.t("在编曲台打开", "Open in Studio")
                onClicked: {
                    const file = model.selection
                    confirm.close()
                    model.load(file)
                }
            }
            Item { implicitWidth: 8; implicitHeight: 60 }
        }
    }
}
