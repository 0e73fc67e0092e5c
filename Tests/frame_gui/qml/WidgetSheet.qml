import QtQuick
import Quillmar.Frame

// Every shared widget in its states, in one skin.
Rectangle {
    id: sheet
    property string skin: "candy"
    Skin.skin: skin
    width: 560
    height: 420
    color: Skin.base

    Column {
        x: 16
        y: 16
        spacing: 14

        Row {
            spacing: 16
            Repeater {
                model: [0, 0.5, 1]
                Fader {
                    objectName: "fader" + index
                    width: 150
                    value: modelData
                }
            }
        }

        Row {
            spacing: 10
            Face { objectName: "litFace"; text: "Go"; on: true; h: 33 }
            Face { text: "Go"; on: false; h: 33 }
            Face { objectName: "playFace"; symbol: "play.fill"; on: true; h: 33 }
            Face { symbol: "stop.fill"; on: false; h: 33 }
            Face { symbol: "plus"; on: true; h: 33 }
            Face { text: "Add"; symbol: "plus"; on: false; h: 33 }
            Face { objectName: "emptyFace"; on: false; h: 33 }
            Pad { objectName: "cancelPad"; text: "Cancel"; symbol: "xmark"; h: 32 }
        }

        Row {
            spacing: 10
            Readout { objectName: "readout"; text: "120.0 BPM"; size: 15 }
            Readout { text: "01:23.4"; size: 17 }
            Rectangle {
                width: 120
                height: 33
                color: Skin.surface
                ClockCell3 {
                    objectName: "clock"
                    anchors.centerIn: parent
                    template: "00:00"
                    value: "1234:56:78"
                    color: "white"
                    font: Fonts.font("system", "bold", 15)
                }
            }
            Rectangle {
                width: 80
                height: 33
                color: Skin.surface
                ClockCell3 {
                    anchors.centerIn: parent
                    template: "00:00"
                    value: "12:34"
                    color: "white"
                    font: Fonts.font("system", "bold", 15)
                }
            }
        }

        Row {
            spacing: 4
            Repeater {
                model: 6
                Rectangle {
                    objectName: "track" + index
                    width: 24
                    height: 12
                    radius: 3
                    color: (Skin.skin, Skin.track(index))
                }
            }
        }

        Row {
            spacing: 12
            CandyWordmark { objectName: "wordmark" }
            StudioMenuStyle3 { text: "Menu"; symbol: "music.note" }
        }
    }
}
