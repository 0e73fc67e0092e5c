// The genre switch: rock and classical; the selected button does nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

Rectangle {
    id: picker
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool rock: !rack.classical
    readonly property bool classic: Skin.skin === "classic"
    implicitWidth: buttons.implicitWidth + 6
    implicitHeight: buttons.implicitHeight + 6
    radius: classic ? 4 : Skin.radius
    color: classic ? Qt.rgba(0, 0, 0, 0.64) : Skin.base
    border.width: 1
    border.color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.7)

    RowLayout {
        id: buttons
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [true, false]
            StudioPress3 {
                id: genre
                required property bool modelData
                readonly property bool selected: modelData === picker.rock
                objectName: modelData ? "stage.rock" : "stage.classical"
                Accessible.role: Accessible.Button
                Accessible.name: label.text
                Accessible.checked: selected
                implicitHeight: 29
                onClicked: if (!selected) picker.rack.switchGenre(modelData)
                background: Rectangle {
                    visible: genre.selected
                    radius: picker.classic ? 4 : Skin.radius
                    color: (Skin.skin, Skin.track(genre.modelData ? 1 : 0))
                    gradient: picker.classic ? gold : null
                    Gradient { id: gold; GradientStop { position: 0; color: "#FFEFC6" } GradientStop { position: 1; color: "#D8AF6B" } }
                }
                contentItem: RowLayout {
                    spacing: 5
                    Symbol {
                        name: genre.modelData ? "guitars" : "music.note"
                        color: label.color
                        size: 13
                        Layout.leftMargin: 9
                    }
                    Label {
                        id: label
                        text: genre.modelData ? (picker.en ? "Rock" : "摇滚") : (picker.en ? "Classical" : "古典")
                        font.pixelSize: 13
                        font.bold: true
                        color: genre.selected ? (Skin.isLight ? "white" : Skin.base) : Skin.muted
                        Layout.rightMargin: 9
                    }
                }
            }
        }
    }
}
