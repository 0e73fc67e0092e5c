// The demo card: offers the built-in demo of the song's genre through the stage panel.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

StudioPress3 {
    id: card
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool classical: rack.classical
    readonly property string title: classical ? (en ? "Jade Steps" : "国风卡农") : (en ? "Canon in D" : "摇滚卡农")
    readonly property bool classic: Skin.skin === "classic"
    objectName: "stage.demo"
    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    // The word follows the genre at the moment of the press.
    onClicked: studio.sheet = rack.classical ? "jade" : "canon"
    contentItem: Loader {
        sourceComponent: card.classic ? classicFace : padFace
    }
    Component {
        id: padFace
        Face { text: card.title; symbol: "music.note.list"; h: 32 }
    }
    Component {
        id: classicFace
        Rectangle {
            implicitWidth: row.implicitWidth + 20
            implicitHeight: 34
            radius: 5
            border.width: 1
            border.color: "#E0BE76"
            gradient: Gradient {
                GradientStop { position: 0; color: "#994528" }
                GradientStop { position: 1; color: "#661F17" }
            }
            RowLayout {
                id: row
                anchors.centerIn: parent
                spacing: 5
                Symbol { name: "music.note.list"; color: "#FFEDC9"; size: 13 }
                Label { text: card.title; color: "#FFEDC9"; font.pixelSize: 13; font.bold: true; font.family: "serif" }
            }
        }
    }
}
