import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Strings
import Quillmar.Instruments

// The stage's keyboard: the band, the keys canvas and the play surface over it, scrolled sideways when
// the keys do not fit and following the computer octave.
Item {
    id: root
    property QtObject model
    property int computerOctave: 4

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: keys.contentWidth
        contentHeight: root.height
        interactive: keys.contentWidth > root.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            KeyBand3 {
                objectName: "band"
                visible: keys.band > 0
                width: keys.contentWidth
                height: keys.band
                track: root.model ? root.model.track : 0
                skin: root.Skin.skin
            }
            Item {
                width: keys.contentWidth
                height: keys.keyHeight
                KeyboardCanvas3 {
                    id: keys
                    objectName: "keys"
                    anchors.fill: parent
                    model: root.model
                    areaWidth: root.width
                    areaHeight: root.height
                    skin: root.Skin.skin
                    Accessible.ignored: true
                    // A change of identity (track, rows, keys per row, focus) cross-fades the canvas.
                    onIdentityChanged: if (!ReduceMotion3.reduced) fade.restart()
                    NumberAnimation { id: fade; target: keys; property: "opacity"; from: 0.4; to: 1; duration: 180 }
                }
                PlaySurface {
                    id: play
                    objectName: "play"
                    anchors.fill: parent
                    stage: root.model ? root.model.stage : null
                    Component.onCompleted: useKeys(keys.pitches, root.model ? root.model.twoRows : false)
                    Connections {
                        target: keys
                        function onLayoutChanged() { play.useKeys(keys.pitches, root.model ? root.model.twoRows : false) }
                    }
                }
                AccessiblePiano3 {
                    anchors.fill: parent
                    canvas: keys
                }
            }
        }
    }

    // The candy staff over the band shows the highest held note.
    CandyStaff3 {
        objectName: "staff"
        visible: root.Skin.isCandy && keys.band > 0
        width: root.width
        height: keys.band
        title: root.model ? root.model.instrumentName : ""
        note: keys.highestHeld
    }

    onComputerOctaveChanged: {
        const i = keys.followIndex()
        if (i < 0) return
        const x = keys.zoneCentres[i] - scroller.width / 2
        scroller.contentX = Math.max(0, Math.min(x, scroller.contentWidth - scroller.width))
    }
}
