// The stage control row: layout, track, bar and either the three stage modes or, in the instrument-only
// layout, the controls the hidden top bar would otherwise show.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: controls
    required property QtObject rack
    required property QtObject studio
    property int rows: 5
    property bool narrow: false
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool full: studio ? studio.full : false
    spacing: 5

    RackBack { visible: !controls.narrow; rack: controls.rack; studio: controls.studio }
    Pad {
        objectName: "stage.layout"
        symbol: controls.full ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
        h: 32
        Accessible.name: controls.full ? (controls.en ? "Show tracks" : "显示编曲区")
                                       : (controls.en ? "Expand instrument" : "放大乐器")
        onClicked: controls.studio.full = !controls.full
    }
    RackTrackMenu {
        rack: controls.rack
        studio: controls.studio
        rows: controls.rows
        Layout.maximumWidth: 125
    }
    Label {
        objectName: "stage.bar"
        visible: !controls.narrow
        text: controls.studio ? String(controls.studio.bar + 1) : "1"
        opacity: 0.7
    }
    Item { Layout.fillWidth: true }
    RackLibrary { visible: controls.full && !controls.narrow; rack: controls.rack; studio: controls.studio }
    RackLanguage { visible: controls.full && !controls.narrow; rack: controls.rack; studio: controls.studio }
    SkinChooser {
        visible: controls.full && !controls.narrow
        skin: controls.rack.skin
        english: controls.en
        compact: true
        onChosen: skin => controls.rack.skin = skin
    }
    RackPicker { visible: controls.full; rack: controls.rack; studio: controls.studio }
    RackTransport {
        visible: controls.full && !controls.narrow
        rack: controls.rack
        studio: controls.studio
    }
    Repeater {
        model: controls.full ? [] : [0, 1, 2]
        Pad {
            required property int modelData
            objectName: "stage.mode." + modelData
            text: modelData === 0 ? (controls.en ? "Play" : "演奏")
                : modelData === 1 ? (controls.en ? "Edit" : "编辑") : (controls.en ? "Transcribe" : "扒曲")
            on: controls.studio ? controls.studio.mode === modelData : false
            h: 32
            onClicked: controls.rack.chooseMode(modelData)
        }
    }
}
