import QtQuick
import Quillmar.Frame

// One skin in the chooser's list, drawn in its own skin's colours.
StudioPress3 {
    id: card

    property string skin: "candy"
    property bool current: false
    property string title

    Skin.skin: card.skin
    implicitWidth: 248
    implicitHeight: 66

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selected: current

    readonly property color ink: Skin.isLight ? "#202739" : "white"

    contentItem: Item {
        PanelShape {
            anchors.fill: parent
            radius: 13
            fill: [Skin.panel]
            border: [Skin.outline]
            borderWidth: card.current ? 2 : 1
            borderOpacity: card.current ? 1 : 0.35
            Behavior on borderWidth { Motion3Number { kind: "selection" } }
            Behavior on borderOpacity { Motion3Number { kind: "selection" } }
        }

        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            ThemeMark {
                width: 46
                height: 46
                skin: card.skin
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    text: card.title
                    textFormat: Text.PlainText
                    color: card.ink
                    font: Fonts.font(Skin.family === "classic" ? "serif" : "rounded", "bold", 15)
                }
                Row {
                    spacing: 4
                    Repeater {
                        model: 5
                        Rectangle {
                            width: 15
                            height: 6
                            radius: 3
                            color: (Skin.skin, Skin.track(index))
                        }
                    }
                }
            }
        }

        Symbol {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: card.current ? "checkmark.circle.fill" : "circle"
            color: Skin.accent
            // A symbol set in the third-title style (15), like the popup's close button.
            size: 17
        }
    }
}
