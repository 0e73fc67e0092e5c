// The compact strip of the focus layout: one line of controls, the rest in an overflow menu.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: strip
    objectName: "compactStrip"
    required property QtObject rack
    required property QtObject studio
    property int rows: 5
    property real stripWidth: 800
    property bool focusedKeys: false
    readonly property bool en: studio ? studio.enMode : false
    readonly property var plan: rack.compact(stripWidth)
    readonly property var shown: plan.strip
    readonly property var offered: plan.menu
    spacing: 5

    RackBack { rack: strip.rack; studio: strip.studio }
    Item { visible: strip.focusedKeys; Layout.fillWidth: true }
    Pad {
        objectName: "stage.showTracks"
        visible: strip.shown.indexOf("stage.showTracks") >= 0
        symbol: "arrow.down.right.and.arrow.up.left"
        h: 44
        Accessible.name: strip.en ? "Show tracks" : "显示编曲区"
        onClicked: strip.studio.full = false
    }
    RackTrackMenu {
        visible: strip.shown.indexOf("stage.track") >= 0
        rack: strip.rack
        studio: strip.studio
        rows: strip.rows
        Layout.maximumWidth: strip.plan.trackMenuWidth
    }
    Pad {
        objectName: "stage.library"
        visible: strip.shown.indexOf("stage.library") >= 0
        symbol: "plus.circle.fill"
        h: 44
        Accessible.name: strip.en ? "Library" : "乐器库"
        onClicked: strip.rack.open("library")
    }
    RackFocus {
        visible: strip.shown.indexOf("stage.focus") >= 0
        rack: strip.rack
        studio: strip.studio
        focusOn: strip.focusedKeys
        iconOnly: !strip.focusedKeys && strip.plan.focusIcon
    }
    RackNotesOff { visible: strip.focusedKeys; rack: strip.rack; studio: strip.studio }
    RackLanguage {
        visible: strip.shown.indexOf("stage.language") >= 0
        rack: strip.rack
        studio: strip.studio
    }
    SkinChooser {
        objectName: "stage.skin"
        visible: strip.shown.indexOf("stage.skin") >= 0
        skin: strip.rack.skin
        english: strip.en
        compact: true
        onChosen: skin => strip.rack.skin = skin
    }
    RackTransport {
        visible: !strip.focusedKeys
        rack: strip.rack
        studio: strip.studio
        shortRow: strip.plan.shortTransport
        showClock: strip.plan.clock
        size: 44
    }
    StudioMenuStyle3 {
        id: more
        objectName: "stage.more"
        visible: !strip.focusedKeys
        Accessible.name: strip.en ? "More performance controls" : "更多演奏控制"
        padding: 0
        menu: menu
        contentItem: Face { symbol: "ellipsis.circle"; h: 44 }
        Menu {
            id: menu
            objectName: "stage.moreMenu"
            MenuItem {
                objectName: "stage.undo"
                text: strip.studio ? strip.studio.undoTitle : ""
                icon.source: Symbols.source("arrow.uturn.backward", palette.text)
                enabled: strip.rack.undoEnabled
                onTriggered: strip.rack.undo()
            }
            MenuItem {
                objectName: "stage.redo"
                text: strip.studio ? strip.studio.redoTitle : ""
                icon.source: Symbols.source("arrow.uturn.forward", palette.text)
                enabled: strip.rack.redoEnabled
                onTriggered: strip.rack.redo()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "stage.rewind"
                readonly property bool offered: strip.offered.indexOf("stage.rewind") >= 0
                visible: offered
                height: offered ? implicitHeight : 0
                text: strip.en ? "Rewind" : "回到开头"
                onTriggered: strip.rack.rewind()
            }
            MenuItem {
                objectName: "stage.loop"
                readonly property bool offered: strip.offered.indexOf("stage.loop") >= 0
                visible: offered
                height: offered ? implicitHeight : 0
                checkable: true
                checked: strip.rack.loop
                text: strip.en ? "Loop" : "循环"
                onTriggered: strip.rack.toggleLoop()
            }
            MenuItem {
                objectName: "stage.metronome"
                readonly property bool offered: strip.offered.indexOf("stage.metronome") >= 0
                visible: offered
                height: offered ? implicitHeight : 0
                checkable: true
                checked: strip.studio ? strip.studio.metro : false
                text: strip.en ? "Metronome" : "节拍器"
                onTriggered: strip.rack.toggleMetronome()
            }
            MenuItem { objectName: "stage.rock"; text: strip.en ? "Rock" : "摇滚"; onTriggered: strip.rack.switchGenre(true) }
            MenuItem { objectName: "stage.classical"; text: strip.en ? "Classical" : "古典"; onTriggered: strip.rack.switchGenre(false) }
            MenuItem {
                objectName: "stage.language"
                readonly property bool offered: strip.offered.indexOf("stage.language") >= 0
                visible: offered
                height: offered ? implicitHeight : 0
                text: strip.en ? "ZH" : "EN"
                onTriggered: strip.rack.toggleLanguage()
            }
            Menu {
                id: themes
                objectName: "stage.skin"
                title: strip.en ? "Themes" : "皮肤"
                enabled: strip.offered.indexOf("stage.skin") >= 0
                Instantiator {
                    model: ["classic", "celadon", "candy", "candyPink", "candyBlue", "candyGreen", "rose", "sky", "mint"]
                    delegate: MenuItem {
                        checkable: true
                        checked: strip.rack.skin === modelData
                        text: Skins.title(modelData, strip.en)
                        onTriggered: strip.rack.skin = modelData
                    }
                    onObjectAdded: (index, object) => themes.insertItem(index, object)
                    onObjectRemoved: (index, object) => themes.removeItem(object)
                }
            }
            MenuItem {
                objectName: "stage.allNotesOff"
                text: strip.en ? "All notes off" : "全部松开"
                onTriggered: strip.rack.allNotesOff()
            }
        }
    }
}
