// The main window "studio". Each window carries its own menu bar (most Linux desktops have no global one).
// The window draws its own title bar in the skin, above the menu bar; the desktop still moves and
// resizes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

// The standard controls take the skin's colours from the skinned window it starts from.
SkinnedWindow3 {
    id: window
    required property VelunApp app
    readonly property bool english: StudioLanguage.english
    // Whether the first frame is on screen: what is made after it need not wait for another.
    readonly property bool painted: window.app.painted

    objectName: "studio"
    title: "Velun Studio"
    flags: Qt.Window | Qt.FramelessWindowHint
    // Written by the window palette for the title bar below.
    property bool chromeOwnBar: true
    property string chromeLabel
    property color chromeInk: Skin.titleInk
    property size chromeLabelSize
    width: 1380
    height: 900
    minimumWidth: 410
    // From the bars' own heights: the column holding them is sized only after the window exists, and a
    // late change of the minimum is a size hint some platforms cannot take.
    minimumHeight: 395 + titleBar.implicitHeight + menus.implicitHeight
    // The stored skin, inherited by every view of the window.
    Skin.skin: window.app.skin.value

    // The studio menu comes with the window shell; it joins the bar after the application menu.
    property Menu studioMenu: null
    Component.onCompleted: {
        if (window.app.menuComponent.toString() === "") return
        const component = Qt.createComponent(window.app.menuComponent)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return
        }
        window.studioMenu = component.createObject(window, { window: window })
        if (window.studioMenu) menus.insertMenu(1, window.studioMenu)
    }

    menuBar: Column {
        StudioTitleBar3 {
            id: titleBar
            target: window
            english: window.english
            width: parent.width
        }
        MenuBar {
            id: menus
            width: parent.width
            Menu {
                title: "Velun Studio"
                MenuItem {
                    text: window.english ? "Settings…" : "设置…"
                    onTriggered: window.app.openSettings()
                }
                MenuItem {
                    text: window.app.updateCommands.title
                    onTriggered: window.app.updateCommands.open()
                }
                MenuSeparator {}
                MenuItem {
                    text: window.english ? "Quit Velun Studio" : "退出 Velun Studio"
                    onTriggered: window.app.termination.quitIfAllowed()
                }
            }
            EditMenu3 {
                id: editMenu
                objectName: "editMenu"
                commandsName: "editCommands"
                entryName: "editEntry"
                window: window
                english: window.english
            }
        }
    }

    // Above everything, over the title bar too.
    WindowEdges3 {
        parent: window.contentItem.parent
        anchors.fill: parent
        z: 1000000
        target: window
    }

    // The menu's shortcuts. A focused text field takes Ctrl+Z itself (shortcut override), so typing never
    // steps the project's history.
    Shortcut {
        sequence: "Ctrl+Z"
        onActivated: editMenu.commands.shortcut(false)
    }
    Shortcut {
        sequence: "Ctrl+Shift+Z"
        onActivated: editMenu.commands.shortcut(true)
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: window.app.openSettings()
    }
    // Quitting is asked of the guard even while a modal sheet is open (a window shortcut would be held
    // back by it); only the active window takes the keys, so several windows never share them.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        enabled: window.active
        onActivated: window.app.termination.quitIfAllowed()
    }

    // Made after the first frame: it opens only when the settings file could not be read.
    Loader {
        active: window.painted
        sourceComponent: Item { SettingsNotice3 {} }
    }

    // The window root comes with the window shell (it owns the desk, which sits above the frame). It is
    // made once the window's first frame, its bars over the skin's colour, is on screen.
    Loader {
        id: root
        objectName: "root3"
        anchors.fill: parent
        readonly property bool due: window.painted
        function make() {
            if (root.status !== Loader.Null || window.app.rootComponent.toString() === "") return
            setSource(window.app.rootComponent, {
                studio: window.app.studio,
                audioTermination3: window.app.termination
            })
        }
        onDueChanged: if (due) make()
        Component.onCompleted: if (due) make()
    }
}
