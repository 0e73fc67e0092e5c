import QtQuick
import Quillmar.Frame
import QtQuick.Controls

// The skin chooser: a panel button that opens a list of the nine skins. It shows `skin` and announces a
// pressed card through `chosen`; the owner stores the choice and hands it back through `skin`.
Item {
    id: chooser

    property string skin: "candy"
    property bool english: false
    property bool compact: false
    signal chosen(string skin)

    readonly property alias model: vm
    readonly property alias button: button
    readonly property alias popup: popup
    readonly property alias list: list

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    SkinChooserModel {
        id: vm
        skin: chooser.skin
        english: chooser.english
        compact: chooser.compact
        onChosen: (skin) => chooser.chosen(skin)
    }

    Pad {
        id: button
        text: vm.buttonText
        symbol: "paintpalette.fill"
        on: false
        h: 33
        onClicked: vm.open()
        Accessible.name: vm.label
        Accessible.description: vm.value
        ToolTip.visible: hovered
        ToolTip.text: vm.label
        ToolTip.delay: 600
    }

    Popup {
        id: popup

        Skin.skin: chooser.skin
        readonly property color ink: Skins.isLight(chooser.skin) ? "#202739" : "white"

        parent: button
        x: 0
        y: button.height + 6
        width: 276
        padding: 14
        // Kept inside the window and below its title and menu bars: a chooser low in a small window opens
        // shifted up, and a window that shrinks while it is open moves and shortens it.
        readonly property real bars: chooser.Window.window && chooser.Window.window.menuBar
                                     ? chooser.Window.window.menuBar.height : 0
        margins: 8
        topMargin: 8 + bars
        modal: false
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        visible: vm.showing
        onClosed: vm.close()
        onOpened: list.positionViewAtIndex(vm.centerIndex, ListView.Center)

        background: PanelShape {
            radius: 12
            fill: [Skin.base]
            border: [Skin.outline]
            borderOpacity: 0.42
            shadowColor: Qt.rgba(0, 0, 0, 0.4)
            shadowRadius: 4
            shadowY: 2
        }

        contentItem: Column {
            spacing: 9

            Item {
                width: parent.width
                height: Math.max(heading.implicitHeight, close.implicitHeight)
                Text {
                    id: heading
                    objectName: "chooser.heading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: vm.label
                    color: popup.ink
                    // The desktop's headline style: 13 bold.
                    font: Fonts.font("system", "bold", 13)
                }
                StudioPress3 {
                    id: close
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Button
                    Accessible.name: vm.closeLabel
                    contentItem: Symbol {
                        name: "xmark.circle.fill"
                        color: popup.ink
                        // A symbol set in the third-title style (15).
                        size: 17
                    }
                    onClicked: vm.close()
                }
            }

            ListView {
                id: list
                width: parent.width
                height: Math.max(0, Math.min(431, contentHeight,
                                             chooser.Window.height - popup.bars - 2 * popup.margins
                                             - popup.topPadding - popup.bottomPadding - parent.spacing
                                             - close.parent.height))
                spacing: 7
                clip: true
                model: vm.cards
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: SkinCard {
                    width: ListView.view.width - 10
                    x: 0
                    skin: modelData
                    current: modelData === chooser.skin
                    title: (chooser.english, vm.title(modelData))
                    onClicked: vm.choose(modelData)
                }
            }
        }
    }
}
