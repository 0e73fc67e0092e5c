// One cell of the tool directory: a button for a usable tool, the refusal in place of an action for a
// refused one, and a menu for the three choice tools.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

StudioPress3 {
    id: cell
    required property var modelData
    required property var directoryModel
    property color ink: "white"
    signal chosen(string request)

    readonly property bool refused: modelData.refusal !== ""
    objectName: "tool." + modelData.raw
    enabled: !refused
    Accessible.role: refused ? Accessible.StaticText : Accessible.Button
    Accessible.name: modelData.title + (refused ? " · " + modelData.refusal : "")
    implicitHeight: Math.max(48, label.implicitHeight + 12)

    contentItem: Rectangle {
        radius: 10
        color: Skin.surface
        RowLayout {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 9
            Item {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Symbol { anchors.centerIn: parent; name: cell.modelData.icon; color: Skin.accent; size: 18 }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: cell.modelData.title
                    color: cell.ink
                    wrapMode: Text.Wrap
                    font: Fonts.font("rounded", "medium", 15)
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    visible: cell.refused
                    text: cell.modelData.refusal
                    color: Skin.muted
                    wrapMode: Text.Wrap
                    font: Fonts.font("rounded", "regular", 12)
                    textFormat: Text.PlainText
                }
            }
            Symbol {
                visible: cell.modelData.menu
                name: "chevron.down"
                color: cell.ink
                size: 11
            }
        }
    }

    onClicked: {
        if (modelData.menu) {
            // The menu outlives the cell (a choice may close the directory while the menu still runs), so the
            // window's overlay owns it rather than the script engine.
            const menu = choices.createObject(cell.Overlay.overlay, { entries: directoryModel.menu(modelData.raw) })
            menu.chosen.connect(cell.chosen)
            menu.closed.connect(() => Qt.callLater(menu.destroy))
            menu.popup(cell, 0, cell.height)
        } else {
            cell.chosen("tool:" + modelData.raw)
        }
    }

    Component {
        id: choices
        ChoiceMenu3 {}
    }
}
