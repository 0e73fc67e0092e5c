import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// The motion pieces at rest and in their active states.
Rectangle {
    id: sheet
    property string skin: "candy"
    property alias popup: popup
    Skin.skin: skin
    width: 300
    height: 200
    color: Skin.base

    Row {
        x: 10
        y: 10
        spacing: 10
        Handle3 { objectName: "handle"; active: true; width: 30; height: 30; Rectangle { width: 30; height: 30; color: "white" } }
        HistoryArrow3 { objectName: "arrow"; name: "arrow.uturn.backward"; step: 0 }
        PlaybackNote3 { objectName: "note"; playing: true; startedAt: 10; clock: function () { return 10.5 } }
        StudioLayers3 { key: 1; Rectangle { width: 20; height: 20; color: "pink" } }
    }
    Item {
        y: 60
        width: 280
        height: 120
        Rectangle { anchors.fill: parent; color: Skin.surface }
        BehindWorkspace3 { objectName: "cover"; covered: true }
    }
    Reveal3 { id: reveal; card: true }
    Popup {
        id: popup
        x: 150
        y: 60
        width: 100
        height: 60
        enter: reveal.enter
        exit: reveal.exit
        background: Rectangle { color: "white"; transform: reveal.shift }
    }
}
