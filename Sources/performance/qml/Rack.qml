// The performance desk: the first screen of the studio window. It owns the keyboard focus (the computer
// keyboard plays the selected stage track), lays out the stage column from the window's size, and hosts
// the instrument stage.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Performance

Item {
    id: root
    objectName: "Rack"
    property QtObject studio
    // The window's scene phase: "active", "inactive" or "background", handed over by the window root.
    property string scenePhase: "active"
    readonly property alias model: rack
    // The registry name of no view: the panel host unloads what it showed.
    readonly property string noPanel: "none"
    readonly property bool english: studio ? studio.enMode : false
    readonly property color ink: Skin.skin === "classic" ? "#FFEFD5"
                                 : (Skin.skin === "rose" || Skin.skin === "sky" || Skin.skin === "mint")
                                   ? "#202739" : "white"

    RackModel3 {
        id: rack
        studio: root.studio
        width: root.width
        height: root.height
    }

    Connections {
        target: root.studio
        function onSheetChanged() {
            if (root.studio.sheet !== "") rack.releaseKeyboard()
            else desk.forceActiveFocus()
        }
    }

    onScenePhaseChanged: if (scenePhase !== "active") rack.sceneLeft(scenePhase === "background")

    Rectangle {
        anchors.fill: parent
        color: Skin.base
        Behavior on color { ColorAnimation { duration: 250 } }
    }
    // The classic skin's wooden strips down both sides.
    Repeater {
        model: Skin.skin === "classic" ? 2 : 0
        Rectangle {
            objectName: "wood"
            width: 7
            height: root.height
            x: index === 0 ? 0 : root.width - 7
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: rack.classical ? "#351804" : "#331212" }
                GradientStop { position: 0.25; color: rack.classical ? "#7B4221" : "#8F3829" }
                GradientStop { position: 0.5; color: rack.classical ? "#B6753D" : "#571816" }
                GradientStop { position: 0.75; color: rack.classical ? "#512714" : "#311214" }
                GradientStop { position: 1; color: rack.classical ? "#291308" : "#B48A53" }
            }
        }
    }

    FocusScope {
        id: desk
        objectName: "desk"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false
        Keys.onPressed: event => {
            if (event.isAutoRepeat) { event.accepted = true; return }
            event.accepted = rack.handleKey(event.text, event.key, true, false, event.modifiers)
        }
        Keys.onReleased: event => {
            if (event.isAutoRepeat) { event.accepted = true; return }
            event.accepted = rack.handleKey(event.text, event.key, false, false, event.modifiers)
        }
        onActiveFocusChanged: if (!activeFocus) rack.focusLost()

        Flickable {
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 2 * rack.columnPadding
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                x: (root.width - rack.columnWidth) / 2
                y: rack.columnPadding
                width: rack.columnWidth
                spacing: 8

                Button {
                    objectName: "stage.audio"
                    visible: root.studio ? root.studio.silent : false
                    Layout.alignment: Qt.AlignHCenter
                    text: root.english ? "No audio output: playing silently" : "没有音频输出：正在静音运行"
                    flat: true
                }

                // The desk's title row and the way back to the studio.
                RowLayout {
                    objectName: "top"
                    Layout.fillWidth: true
                    visible: root.studio ? !root.studio.full : true
                    spacing: 10
                    Label {
                        text: "Velun Studio"
                        color: root.ink
                        font.pixelSize: 20
                        font.weight: Font.Black
                        font.italic: true
                        Accessible.name: "Velun Studio"
                    }
                    Label {
                        text: "STUDIO"
                        color: root.ink
                        opacity: 0.7
                        font.pixelSize: 11
                        font.letterSpacing: 1.8
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "stage.studio"
                        text: root.english ? "Studio" : "制作台"
                        onClicked: rack.backToStudio()
                    }
                }

                // The transport strip.
                RowLayout {
                    objectName: "transport"
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 8
                    Button {
                        objectName: "stage.rewind"
                        text: "⏮"
                        onClicked: rack.rewind()
                    }
                    Button {
                        objectName: "stage.play"
                        highlighted: true
                        text: root.studio && root.studio.running ? "■" : "▶"
                        onClicked: rack.togglePlay()
                    }
                }

                RegisteredView3 {
                    id: stageLayer
                    objectName: "stageLayer"
                    Layout.fillWidth: true
                    Layout.preferredHeight: rack.stageHeight
                    name: "Instrument"
                    properties: ({ stage: root.studio, computerOctave: rack.computerOctave,
                                   compactStage: rack.compactStage })
                    // The stage's octave buttons write the desk's binding; the desk's keys move it back.
                    Binding {
                        target: stageLayer.item
                        when: stageLayer.item !== null && stageLayer.item.computerOctave !== undefined
                        property: "computerOctave"
                        value: rack.computerOctave
                    }
                    Connections {
                        target: stageLayer.item
                        ignoreUnknownSignals: true
                        function onComputerOctaveChanged() {
                            if (stageLayer.item.computerOctave !== rack.computerOctave)
                                rack.computerOctave = stageLayer.item.computerOctave
                        }
                    }
                }
            }
        }
    }

    // Until the stage's panel host lands, the library word shows its registered view over the desk.
    Rectangle {
        objectName: "stagePanelScrim"
        anchors.fill: parent
        visible: stagePanel.visible
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent }
    }
    RegisteredView3 {
        id: stagePanel
        objectName: "stagePanel"
        anchors.centerIn: parent
        width: Math.min(620, root.width - 24)
        height: Math.min(660, root.height - 24)
        visible: root.studio !== null && root.studio.sheet === "library"
        name: visible ? "InstrumentLibrary" : root.noPanel
        properties: ({ s: root.studio })
    }

    Component.onCompleted: {
        if (root.height < 500 && root.width > root.height && root.studio) root.studio.full = true
        desk.forceActiveFocus()
    }
}
