import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// One application of the app mixer: favourite, player, volume, output device, route and effects.
Item {
    id: root

    required property var row
    required property QtObject view
    property real nameWidth: 200
    property real outputWidth: 200
    property real actionWidth: 84

    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property color rowColor: standalone ? Skin.audioColor3(row.colorKey) : Skin.track(row.slot)
    readonly property real lineHeight: standalone ? 72 : 68

    function tint(name) {
        if (name === "accent") return Skin.accent
        if (name === "track1") return Skin.track(1)
        if (name === "track2") return Skin.track(2)
        return AudioKit3.muted(Skin)
    }

    objectName: "player." + row.id
    implicitHeight: lineHeight + (problem.visible ? problem.implicitHeight + 10 : 0)

    // The main line: the row colour fading across it while selected in the companion's window, and a
    // faint lift under the pointer.
    Rectangle {
        width: parent.width
        height: root.lineHeight
        visible: root.standalone && root.row.selected === true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(root.rowColor.r, root.rowColor.g, root.rowColor.b, 0.13) }
            GradientStop { position: 1; color: Qt.rgba(root.rowColor.r, root.rowColor.g, root.rowColor.b, 0.035) }
        }
    }
    Rectangle {
        width: parent.width
        height: root.lineHeight
        color: root.Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, lineHover.hovered ? 0.045 : 0)
                                 : Qt.rgba(1, 1, 1, lineHover.hovered ? 0.045 : 0)
        HoverHandler { id: lineHover }
    }

    // The rack's problem, under the main line.
    Row {
        id: problem
        objectName: "problem." + root.row.id
        x: 16
        y: root.lineHeight
        width: parent.width - 32
        spacing: 5
        visible: (root.row.problem || "") !== ""
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle"
            size: 12
            color: root.Skin.accent
        }
        Text {
            width: parent.width - 17
            text: root.row.problem || ""
            wrapMode: Text.Wrap
            font: AudioKit3.callout
            color: root.Skin.accent
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: resetMenu.popup()
    }
    Menu {
        id: resetMenu
        MenuItem {
            objectName: "reset." + root.row.id
            enabled: root.row.transitioning !== true
            text: StudioLanguage.english ? "Reset" : "重置"
            onTriggered: root.view.reset(root.row.id)
        }
    }

    RowLayout {
        x: 12
        width: parent.width - 24
        height: root.lineHeight
        spacing: 12

        AudioTool3 {
            objectName: root.row.favoriteID
            icon: root.row.favoriteSymbol
            title: root.row.favoriteTitle
            highlighted: root.row.favoriteTint === "accent"
            Accessible.name: root.row.favoriteLabel
            onAction: root.view.toggleFavorite(root.row.id)
        }

        RowLayout {
            Layout.preferredWidth: root.nameWidth
            Layout.maximumWidth: root.nameWidth
            spacing: 10
            AudioGlyph3 {
                size: root.standalone ? 40 : 36
                symbol: root.row.glyph
                color: root.rowColor
                app: root.row.id
                playing: root.row.playing
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "name." + root.row.id
                    Layout.fillWidth: true
                    text: root.row.name
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: AudioKit3.body
                    color: AudioKit3.ink(root.Skin)
                }
                RowLayout {
                    visible: root.standalone
                    spacing: 4
                    Symbol { name: root.row.statusSymbol; size: 10; color: root.tint(root.row.statusTint) }
                    Text {
                        objectName: "status." + root.row.id
                        text: root.row.statusText
                        font: AudioKit3.caption
                        color: root.tint(root.row.statusTint)
                    }
                }
            }
        }

        PlaybackFader3 {
            Layout.fillWidth: true
            row: root.row
            view: root.view
            AudioWindowKey3.enabled: root.row.transitioning !== true
        }

        AudioMenu3 {
            id: output
            objectName: "output." + root.row.id
            Layout.preferredWidth: root.outputWidth
            Layout.maximumWidth: root.outputWidth
            symbol: root.row.outputSymbol
            text: root.row.outputLabel
            enabled: !root.row.outputLocked
            Accessible.name: root.row.outputAccessible
            ToolTip.visible: hovered
            ToolTip.text: root.row.outputTooltip
            ToolTip.delay: 600
            onClicked: devices.popup(output, 0, output.height)
            Menu {
                id: devices
                Instantiator {
                    model: root.row.devices
                    delegate: MenuItem {
                        required property var modelData
                        text: modelData.name
                        checkable: true
                        checked: modelData.id === root.row.chosen
                        onTriggered: root.view.choose(root.row.id, modelData.id)
                    }
                    onObjectAdded: (index, object) => devices.insertItem(index, object)
                    onObjectRemoved: (index, object) => devices.removeItem(object)
                }
                MenuItem {
                    enabled: false
                    visible: root.row.devices.length === 0
                    height: visible ? implicitHeight : 0
                    text: StudioLanguage.english ? "No stereo devices found" : "未找到立体声设备"
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "clear." + root.row.id
                    text: StudioLanguage.english ? "Clear selection" : "清除选择"
                    enabled: root.row.chosen !== "" && root.row.devices.length > 0
                    onTriggered: root.view.choose(root.row.id, "")
                }
            }
        }

        AbstractButton {
            id: route
            objectName: root.row.routeID
            Layout.preferredWidth: root.actionWidth
            implicitHeight: 30
            enabled: !root.row.routeDisabled
            opacity: root.row.routeOpacity
            Accessible.name: root.row.routeLabelAccessible
            ToolTip.visible: hovered
            ToolTip.text: root.row.routeTooltip
            ToolTip.delay: 600
            onClicked: root.view.pressRoute(root.row.id)
            contentItem: Row {
                spacing: 4
                AudioCircle3 {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.standalone
                    size: 22
                    symbol: root.row.routeSymbol
                    selected: root.row.routeSelected
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.row.routeLabel
                    font: AudioKit3.calloutBold
                    color: AudioKit3.ink(root.Skin)
                }
            }
            background: Rectangle {
                radius: 15
                visible: !root.standalone
                color: AudioKit3.inkAt(route.Skin, route.hovered ? 0.14 : 0.08)
            }
        }

        AudioTool3 {
            objectName: "effects." + root.row.id
            icon: "slider.horizontal.3"
            title: root.row.effectsLabel
            highlighted: root.row.opened
            Accessible.name: root.row.effectsLabel
            Accessible.description: root.row.effectsValue
            onAction: root.view.toggleEffects(root.row.id)
        }
    }
}
