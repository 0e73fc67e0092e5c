// The track menu: names the selected track in its colour and lists every track of the song.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

StudioMenuStyle3 {
    id: trackMenu
    required property QtObject rack
    required property QtObject studio
    property int rows: 5
    readonly property int track: studio ? studio.track : 0
    objectName: "stage.track"
    // An instrument opened from the studio that the song lacked is only on trial: its name says so for as
    // long as it is, so the extra row is never a silent change; the whole sentence is the tip.
    readonly property bool auditioned: studio ? studio.auditionTrack === track && studio.audition !== "" : false
    text: trackMenu.rack.trackLabel + (auditioned ? (studio.enMode ? " · audition" : " · 试听") : "") + " ▾"
    ToolTip.visible: auditioned && hovered
    ToolTip.text: studio ? studio.audition : ""
    Accessible.description: studio ? studio.audition : ""
    padding: 0
    menu: list
    implicitHeight: 32
    contentItem: Label {
        id: name
        text: trackMenu.text
        color: (Skin.skin, Skin.track(trackMenu.track))
        font.bold: true
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(font.pixelSize * 0.75)
        verticalAlignment: Text.AlignVCenter
    }
    Menu {
        id: list
        objectName: "stage.trackMenu"
        Instantiator {
            model: trackMenu.rack.tracks
            delegate: MenuItem {
                objectName: "stage.track." + modelData
                text: trackMenu.rack.trackNames[index]
                onTriggered: trackMenu.rack.chooseTrack(modelData, trackMenu.rows)
            }
            onObjectAdded: (index, object) => list.insertItem(index, object)
            onObjectRemoved: (index, object) => list.removeItem(object)
        }
    }
}
