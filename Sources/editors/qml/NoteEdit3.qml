import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Editors

// The note editor of the focused track, as the dock (or a lesson screen) shows it: the toolbar, the
// piano roll, and below it the scale caption or hint, or the chosen note's details. The host hands in
// its desk (the studio's, or a lesson's exercise desk) and the canvas height.
Item {
    id: root
    objectName: "NoteEdit3"

    property QtObject desk
    property real pianoHeight: 124
    readonly property alias state: editor
    readonly property bool english: StudioLanguage.english

    implicitWidth: 720
    implicitHeight: editor.audioTrack ? 140 : body.implicitHeight

    function t(zh, en) { return english ? en : zh }

    NoteEditState3 {
        id: editor
        desk: root.desk
        pianoHeight: root.pianoHeight
        english: root.english
    }

    // The chosen note goes with Delete or Backspace, as with its delete button. Only the editor the person
    // can reach takes them: not one a sheet or a workspace covers, and a focused text field keeps its keys.
    Shortcut {
        sequences: ["Delete", "Backspace"]
        enabled: root.visible && root.enabled && !editor.audioTrack && editor.active.id !== undefined
        onActivated: editor.deleteActive()
    }

    Component.onCompleted: editor.appear()
    Connections {
        target: editor
        function onChanged() { if (editor.info !== "" && !alert.visible) alert.open() }
    }
    Component.onDestruction: editor.disappear()

    // An audio track has no notes to edit here.
    Row {
        visible: editor.audioTrack
        anchors.centerIn: parent
        spacing: 8
        Symbol { name: "waveform"; color: Skin.accent; size: 18; anchors.verticalCenter: parent.verticalCenter }
        Label {
            objectName: "waveformLabel"
            text: root.t("录音轨请在波形编辑器里剪辑。", "Use the waveform editor for audio tracks.")
            color: Skin.accent
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Column {
        id: body
        visible: !editor.audioTrack
        width: parent.width
        spacing: 5

        Flickable {
            id: toolScroll
            objectName: "noteToolbarScroll"
            width: parent.width
            height: toolbar.implicitHeight
            contentWidth: toolbar.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            NoteToolbar3 { id: toolbar; editor: editor; english: root.english }
            // A row wider than the editor says so, and the wheel (a mouse has no sideways one) moves it.
            ScrollIndicator.horizontal: ScrollIndicator { active: toolScroll.contentWidth > toolScroll.width + 0.5 }
            WheelHandler {
                enabled: toolScroll.contentWidth > toolScroll.width + 0.5
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                    const most = Math.max(0, toolScroll.contentWidth - toolScroll.width)
                    toolScroll.contentX = Math.max(0, Math.min(most, toolScroll.contentX - delta / 2))
                    event.accepted = true
                }
            }
        }

        Rectangle {
            width: parent.width
            height: root.pianoHeight
            color: Skin.base
            NoteCanvas3 {
                id: canvas
                objectName: "noteCanvas"
                anchors.fill: parent
                editor: editor
                skin: Skin.skin
            }
        }

        Flickable {
            width: parent.width
            height: editor.active.id !== undefined ? details.implicitHeight : 32
            contentWidth: editor.active.id !== undefined ? details.implicitWidth : caption.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Text {
                id: caption
                objectName: "noteCaption"
                visible: editor.active.id === undefined
                height: 32
                verticalAlignment: Text.AlignVCenter
                color: Skin.accent
                font: Fonts.font("system", "regular", 12)
                text: editor.hasSpans ? editor.caption
                                      : root.t("点空格写音 · 横拖定长 · 拖音符移调 · 拖右端改时值 · 点左侧琴键试听",
                                               "Tap to add · Drag to set length or move · Drag the right edge to resize · Tap a key to preview")
            }
            NoteDetails3 {
                id: details
                visible: editor.active.id !== undefined
                room: body.width
                editor: editor
                english: root.english
            }
        }
    }

    Dialog {
        id: alert
        objectName: "noteAlert"
        title: root.t("音符编辑", "Note editor")
        modal: true
        anchors.centerIn: parent
        Label { text: { editor.info; editor.english; return editor.alertText() } }
        footer: DialogButtonBox {
            Button {
                text: root.t("知道了", "OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onClosed: editor.clearInfo()
    }

    Loader {
        id: sheet
        active: editor.sheet !== null
        sourceComponent: BarEditor3 {
            sheet: editor.sheet
            english: root.english
            skin: root.Skin.skin
            parent: Overlay.overlay
        }
    }
}
