// The companion's routing window "quillmar.audio": the routing workspace in its window form, which draws
// the title row; the menus sit right under it, in the workspace's menu place.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Companion

SkinnedWindow3 {
    id: window
    required property AudioCompanion3 companion
    readonly property QtObject session: companion.session
    readonly property AudioTermination3 termination: companion.termination
    readonly property bool english: StudioLanguage.english
    readonly property bool owns: window.session ? window.session.ownsWorkspace : false

    objectName: "audio"
    title: "Velun Audio"
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 880
    height: 436
    minimumWidth: 720
    minimumHeight: 428
    // The studio's stored skin, inherited by every view of the window.
    Skin.skin: window.companion.skin.value

    // A menu's items take their ink themselves: the ink a menu hands down does not always reach items
    // made after it was dressed.
    // The ink follows the entry's own state: a colour given to every group of the palette at once can
    // land after the disabled group's and draw an unavailable entry at full strength.
    component InkedItem: MenuItem {
        id: inked
        readonly property color ink: inked.enabled ? window.menuInk
                                                   : Qt.rgba(window.menuInk.r, window.menuInk.g, window.menuInk.b, 0.42)
        palette.windowText: inked.ink
        palette.highlightedText: inked.ink
        palette.text: inked.ink
        palette.buttonText: inked.ink
    }

    Component {
        id: editItem
        InkedItem {}
    }
    // Only its dressing is used: the menus take the skin's colours as every pop-up menu does.
    StudioMenuStyle3 {
        id: menuStyle
        visible: false
    }
    readonly property color menuInk: menuStyle.menuInk
    function symbolSource(name) {
        return "image://symbol/" + name + "/" + window.menuInk.toString().substring(1)
    }

    // Handed to the workspace, which lays it full width under its title row.
    property MenuBar menus: MenuBar {
        id: menuBar
        objectName: "audio.menuBar"
        Menu {
            id: appMenu
            objectName: "audio.appMenu"
            title: "Velun Audio"
            onAboutToShow: menuStyle.dress(appMenu)
            InkedItem {
                objectName: "audio.quit"
                text: window.companion.quitTitle
                onTriggered: window.companion.quit()
            }
        }
        EditMenu3 {
            id: editMenu
            objectName: "audio.editMenu"
            commandsName: "audio.editCommands"
            entryName: "audio.editEntry"
            window: window
            english: window.english
            entry: editItem
            onAboutToShow: menuStyle.dress(editMenu)
        }
        Menu {
            id: viewMenu
            objectName: "audio.viewMenu"
            title: window.english ? "View" : "显示"
            onAboutToShow: menuStyle.dress(viewMenu)
            Instantiator {
                model: window.companion.paneItems
                delegate: InkedItem {
                    required property var modelData
                    required property int index
                    objectName: "audio.pane" + index
                    text: modelData.title + "\t" + modelData.shortcut
                    enabled: window.owns
                    onTriggered: window.companion.showPane(modelData.pane)
                }
                onObjectAdded: (index, object) => viewMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => viewMenu.removeItem(object)
            }
        }
        Menu {
            id: appearanceMenu
            objectName: "audio.appearanceMenu"
            title: window.companion.appearanceTitle
            onAboutToShow: menuStyle.dress(appearanceMenu)
            InkedItem {
                objectName: "audio.language"
                text: window.companion.languageItem
                onTriggered: window.companion.switchLanguage()
            }
            MenuSeparator {}
            // After the language item and the divider.
            Instantiator {
                model: window.companion.skinItems
                delegate: InkedItem {
                    required property var modelData
                    objectName: "audio.skin." + modelData.skin
                    // A menu reads "&" as a mnemonic mark: "Pink & White" keeps its ampersand.
                    text: modelData.title.replace(/&/g, "&&")
                    icon.source: window.symbolSource(modelData.symbol)
                    icon.color: "transparent"
                    onTriggered: window.companion.chooseSkin(modelData.skin)
                }
                onObjectAdded: (index, object) => appearanceMenu.insertItem(index + 2, object)
                onObjectRemoved: (index, object) => appearanceMenu.removeItem(object)
            }
        }
    }

    RegisteredView3 {
        id: workspace
        objectName: "audio.content"
        anchors.fill: parent
        name: "LoopWorkspace3"
        title: window.english ? "Audio routing" : "音频路由"
        properties: ({ session: window.session, windowToolbar: true, menuBar: window.menus })
    }

    Shortcut {
        sequence: "Ctrl+1"
        enabled: window.owns
        onActivated: window.companion.showPane(0)
    }
    Shortcut {
        sequence: "Ctrl+2"
        enabled: window.owns
        onActivated: window.companion.showPane(1)
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: window.companion.quit()
    }
    // A focused text field takes Ctrl+Z itself, so typing never steps the patch's history.
    Shortcut {
        sequence: "Ctrl+Z"
        onActivated: editMenu.commands.shortcut(false)
    }
    Shortcut {
        sequence: "Ctrl+Shift+Z"
        onActivated: editMenu.commands.shortcut(true)
    }

    // The quit alert: Review takes is the default, Escape cancels, Discard quits.
    Dialog {
        id: quitAlert
        objectName: "audio.quitAlert"
        anchors.centerIn: parent
        width: 420
        modal: true
        focus: true
        title: window.english ? "Keep your recordings before quitting?" : "退出前要保留录音吗？"
        closePolicy: Popup.CloseOnEscape
        property bool answered: false
        onAboutToShow: answered = false
        // Closed without a button (Escape): counts as Cancel.
        onClosed: if (!answered) window.answer(-1)

        contentItem: Label {
            wrapMode: Text.Wrap
            text: window.english ? "Review the takes to export WAV files. Discard removes temporary takes only. Exported files are kept."
                                 : "查看录音可导出 WAV。放弃会删除临时录音，已导出的文件不受影响。"
        }
        footer: Row {
            spacing: 8
            padding: 12
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "audio.quitReview"
                text: window.english ? "Review takes" : "查看录音"
                highlighted: true
                focus: true
                onClicked: window.answer(0)
            }
            Button {
                objectName: "audio.quitCancel"
                text: window.english ? "Cancel" : "取消"
                onClicked: window.answer(1)
            }
            Button {
                objectName: "audio.quitDiscard"
                text: window.english ? "Discard takes and quit" : "放弃录音并退出"
                palette.buttonText: "#d93f3f"
                onClicked: window.answer(2)
            }
        }
    }

    SettingsNotice3 {}

    function answer(button) {
        if (quitAlert.answered) return
        quitAlert.answered = true
        quitAlert.close()
        window.termination.answerAlert(button)
    }

    // The guard shows its alert here and waits for the answer.
    Component.onCompleted: window.termination.presentIn(window)

    Connections {
        target: window.termination
        // A quit from the tray can come while the window is closed: the alert needs it on screen.
        function onAlertRequested() {
            window.companion.openWindow()
            quitAlert.open()
        }
    }

    onClosing: (close) => { close.accepted = window.companion.windowClosing() }
}
