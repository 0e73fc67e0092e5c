import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Instruments

// The stage's instrument library: find a catalogue instrument or a piano voice, preview it, add it, make it
// current, remove an added one. Every rule lives in InstrumentLibraryState; this file only draws it.
Item {
    id: root
    objectName: "InstrumentLibrary"

    // The host may hand the stage model under either name.
    property QtObject studio
    readonly property alias library: lib
    readonly property bool en: lib.english
    // The classic skins keep the stage's dark wood; the others draw in their own palette.
    readonly property bool classic: Skin.isClassic
    readonly property bool light: Skin.isLight
    readonly property color gold: classic ? Skins.gold : Skin.accent
    readonly property color ink: light ? "#202739" : "white"
    readonly property color secondary: light ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
    // Fields and menus sunk into the panel.
    readonly property color well: light ? Skin.surface : Qt.rgba(0, 0, 0, 0.4)

    function t(zh, english) { return root.en ? english : zh }

    implicitWidth: 535
    implicitHeight: 565
    width: parent ? Math.min(620, parent.width) : 535
    height: parent ? Math.max(285, Math.min(660, parent.height)) : 565
    anchors.centerIn: parent

    InstrumentLibraryState {
        id: lib
        studio: root.studio
        onListRestarted: list.positionViewAtBeginning()
    }
    Component.onDestruction: lib.leave()
    // Opened on its search: typing finds at once. After the sheet that holds it has taken the keyboard for
    // itself as it shows; Escape still reaches the sheet from the field.
    function takeKeys() { if (visible) field.forceActiveFocus() }
    onVisibleChanged: if (visible) Qt.callLater(root.takeKeys)
    Component.onCompleted: Qt.callLater(root.takeKeys)

    Rectangle {
        objectName: "library.background"
        anchors.fill: parent
        gradient: root.classic ? wood : shade
        Gradient {
            id: wood
            GradientStop { position: 0; color: "#342E29" }
            GradientStop { position: 1; color: "#171514" }
        }
        Gradient {
            id: shade
            GradientStop { position: 0; color: Skin.panel }
            GradientStop { position: 1; color: Skin.base }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 11

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 9
            Symbol { name: "music.note.list"; color: root.gold; size: 17 }
            Text {
                objectName: "library.title"
                text: root.t("乐器库", "Instrument library")
                color: root.ink
                font: Fonts.font("system", "semibold", 17)
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "library.count"
                text: lib.countText
                color: root.secondary
                font: Fonts.font("system", "regular", 12)
            }
            Pad {
                objectName: "library.close"
                symbol: "xmark"
                h: 29
                Accessible.name: root.t("关闭", "Close")
                onClicked: lib.close()
            }
        }

        // Search field.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            radius: 7
            color: root.well
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 7
                Symbol { name: "magnifyingglass"; color: root.secondary; size: 14 }
                TextField {
                    id: field
                    objectName: "library.search"
                    Layout.fillWidth: true
                    background: null
                    color: root.ink
                    placeholderText: root.t("搜索乐器、音色或分组", "Search instruments, voices or groups")
                    placeholderTextColor: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.4)
                    font: Fonts.font("system", "regular", 14)
                    text: lib.search
                    onTextEdited: lib.search = text
                }
                AbstractButton {
                    objectName: "library.clear"
                    visible: lib.search !== ""
                    implicitWidth: 18
                    implicitHeight: 18
                    Accessible.role: Accessible.Button
                    Accessible.name: root.t("清除搜索", "Clear search")
                    contentItem: Symbol { name: "xmark.circle.fill"; color: root.secondary; size: 16 }
                    onClicked: lib.search = ""
                }
            }
        }

        // Filter row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Pad {
                objectName: "library.all"
                text: root.t("全部", "All")
                h: 29
                on: lib.filter === ""
                onClicked: lib.filter = ""
            }
            Pad {
                objectName: "library.used"
                text: root.t("已用", "In use")
                h: 29
                on: lib.filter === "@used"
                onClicked: lib.filter = "@used"
            }
            Pad {
                objectName: "library.pianos"
                text: root.t("钢琴音色", "Pianos")
                h: 29
                on: lib.filter === "@piano"
                onClicked: lib.showPianos()
            }
            StudioMenuStyle3 {
                id: group
                objectName: "library.group"
                Layout.fillWidth: true
                Layout.minimumHeight: 29
                text: lib.groupLabel
                menu: groupMenu
                background: Rectangle { radius: 5; color: root.light ? Skin.surface : Qt.rgba(0, 0, 0, 0.32) }
                contentItem: RowLayout {
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: lib.groupLabel
                        color: root.gold
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: 13 * 0.72
                        font: Fonts.font("system", "regular", 13)
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Symbol { name: "chevron.down"; color: root.gold; size: 10 }
                }
                Menu {
                    id: groupMenu
                    Repeater {
                        model: lib.families
                        MenuItem {
                            text: modelData
                            onTriggered: lib.filter = modelData
                        }
                    }
                }
            }
        }

        // Audio notice.
        RowLayout {
            objectName: "library.silent"
            visible: lib.silent
            spacing: 5
            Symbol { name: "speaker.slash"; color: root.gold; size: 12 }
            Text {
                text: root.t("音频输出未就绪，仍可选择乐器", "Audio unavailable. You can still select instruments.")
                color: root.gold
                font: Fonts.font("system", "regular", 12)
            }
        }

        ListView {
            id: list
            objectName: "library.list"
            visible: !lib.empty
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: lib.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            onMovementStarted: {
                field.focus = false
                Qt.inputMethod.hide()
            }
            section.property: "section"
            section.criteria: ViewSection.FullString
            section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
            section.delegate: Rectangle {
                required property string section
                width: ListView.view ? ListView.view.width : 0
                height: 29
                z: 2
                color: root.classic ? Qt.rgba(39 / 255, 35 / 255, 32 / 255, 1) : Skin.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    Text {
                        text: section
                        color: root.gold
                        font: Fonts.font("system", "bold", 13)
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: lib.sectionCounts[section] !== undefined ? lib.sectionCounts[section] : 0
                        color: root.secondary
                        font: Fonts.font("monospaced", "regular", 12)
                    }
                }
            }
            delegate: LibraryRow3 {
                width: ListView.view.width
                library: lib
                english: root.en
            }
        }

        // Empty state.
        ColumnLayout {
            objectName: "library.empty"
            visible: lib.empty
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 13
            Item { Layout.fillHeight: true }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: root.t("没有匹配的乐器", "No matching instruments")
                color: root.secondary
                font: Fonts.font("system", "regular", 14)
            }
            Pad {
                objectName: "library.showAll"
                Layout.alignment: Qt.AlignHCenter
                text: root.t("查看全部", "Show all")
                symbol: "arrow.counterclockwise"
                h: 32
                onClicked: lib.showAll()
            }
            Item { Layout.fillHeight: true }
        }

        Text {
            objectName: "library.pianoHint"
            visible: lib.filter === "@piano"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.t("切换音色会保留钢琴轨已有的音符。", "Changing voice keeps all notes on the piano track.")
            color: root.secondary
            font: Fonts.font("system", "regular", 12)
        }
    }

    // The removal question, shown while a removal waits.
    Dialog {
        id: removal
        objectName: "library.removal"
        anchors.centerIn: parent
        width: Math.min(root.width - 40, 380)
        modal: true
        visible: lib.removal >= 0
        title: lib.removalTitle
        onClosed: lib.cancelRemoval()
        Label {
            objectName: "library.removal.message"
            width: removal.availableWidth
            wrapMode: Text.WordWrap
            text: lib.removalText
        }
        footer: DialogButtonBox {
            Button {
                objectName: "library.removal.remove"
                text: root.t("移除", "Remove")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                palette.buttonText: "#E5484D"
                onClicked: { lib.confirmRemoval(); removal.close() }
            }
            Button {
                objectName: "library.removal.cancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: removal.close()
            }
        }
    }
}
