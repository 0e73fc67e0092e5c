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
    // The pointer is over the main line.
    readonly property bool over: lineHover.hovered

    function tint(name) {
        if (name === "accent") return Skin.accent
        if (name === "track1") return Skin.track(1)
        if (name === "track2") return Skin.track(2)
        return AudioKit3.muted(Skin)
    }

    objectName: "player." + row.id
    implicitHeight: lineHeight + (problem.visible ? problem.implicitHeight + 10 : 0)

    // The main line: the row colour fading across it while selected in the companion's window, and a
    // faint lift under the pointer. The selection fades in and out along the selection curve; the lift
    // follows the pointer along the press curve in the companion's window and at once embedded. Under
    // reduced motion both change at once.
    Rectangle {
        objectName: "selectionWash." + root.row.id
        width: parent.width
        height: root.lineHeight
        opacity: root.standalone && root.row.selected === true ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            Motion3Number { objectName: "selectionWashMotion"; kind: "selection" }
        }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(root.rowColor.r, root.rowColor.g, root.rowColor.b, 0.13) }
            GradientStop { position: 1; color: Qt.rgba(root.rowColor.r, root.rowColor.g, root.rowColor.b, 0.035) }
        }
    }
    Rectangle {
        objectName: "hoverLift." + root.row.id
        width: parent.width
        height: root.lineHeight
        color: root.Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, lineHover.hovered ? 0.045 : 0)
                                 : Qt.rgba(1, 1, 1, lineHover.hovered ? 0.045 : 0)
        Behavior on color {
            enabled: root.standalone
            Motion3Color { objectName: "hoverLiftMotion"; kind: "press" }
        }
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

        // The star: a round face in the companion's window, the bare symbol embedded.
        AbstractButton {
            id: favorite
            objectName: root.row.favoriteID
            implicitWidth: root.standalone ? 30 : 22
            implicitHeight: root.standalone ? 30 : 32
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: root.row.favoriteLabel
            AudioTip3 {
                text: root.row.favoriteTitle
                over: favorite.hovered
                pressed: favorite.pressed
            }
            onClicked: root.view.toggleFavorite(root.row.id)
            contentItem: Item {
                readonly property color tint: root.tint(root.row.favoriteTint)
                AudioCircle3 {
                    anchors.centerIn: parent
                    visible: root.standalone
                    size: 30
                    symbol: root.row.favoriteSymbol
                    tint: parent.tint
                }
                Symbol {
                    anchors.centerIn: parent
                    visible: !root.standalone
                    name: root.row.favoriteSymbol
                    size: 13
                    color: parent.tint
                }
            }
            background: null
        }

        // The name column keeps its width whatever the row says (a starred app waiting to play says more),
        // so every row's volume, output and route start where the others' do; the volume gives way.
        RowLayout {
            Layout.preferredWidth: root.nameWidth
            Layout.minimumWidth: root.nameWidth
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
                    Layout.fillWidth: true
                    spacing: 4
                    Symbol { name: root.row.statusSymbol; size: 10; color: root.tint(root.row.statusTint) }
                    Text {
                        objectName: "status." + root.row.id
                        Layout.fillWidth: true
                        text: root.row.statusText
                        elide: Text.ElideRight
                        maximumLineCount: 1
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
            tint: root.rowColor
            AudioWindowKey3.enabled: root.row.transitioning !== true
        }

        // The output device. The tooltip sits on a holder: it explains a locked menu too, which, being
        // disabled, takes no hover of its own.
        Item {
            id: outputHolder
            Layout.preferredWidth: root.outputWidth
            Layout.maximumWidth: root.outputWidth
            implicitHeight: output.implicitHeight
            HoverHandler { id: outputHover }
            AudioTip3 {
                text: root.row.outputTooltip
                over: outputHover.hovered
                pressed: output.pressed
            }

            AudioMenu3 {
                id: output
                // Companion window: the device's symbol, the name and a chevron (a lock while routed) on a faint
                // ink capsule that lifts with the row under the pointer; embedded: the name and the menu's own
                // arrow on the base colour.
                readonly property var look: (root.over ? root.row.outputStyleOver : root.row.outputStyle) || ({})
                readonly property color quiet: AudioKit3.muted(root.Skin)
                readonly property color strong: root.Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
                objectName: "output." + root.row.id
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                implicitHeight: look.height || 30
                leftPadding: look.padding || 0
                rightPadding: look.padding || 0
                topPadding: 0
                bottomPadding: 0
                text: root.row.outputLabel
                color: look.ink === "ink" ? strong : look.ink === "quiet" ? quiet : AudioKit3.ink(root.Skin)
                enabled: !root.row.outputLocked
                menu: devices
                Accessible.name: root.row.outputAccessible
                Accessible.description: root.row.outputValue || ""
                contentItem: RowLayout {
                    spacing: 6
                    Symbol {
                        objectName: "outputSymbol." + root.row.id
                        visible: root.standalone
                        Layout.preferredWidth: 16
                        name: root.row.outputSymbol
                        size: 13
                        color: output.quiet
                    }
                    Text {
                        id: outputText
                        objectName: "outputLabel." + root.row.id
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: output.text
                        color: output.color
                        font: AudioKit3.callout
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: Math.max(1, font.pointSize * (output.look.minimumScale || 1))
                        minimumPixelSize: Math.max(1, font.pixelSize * (output.look.minimumScale || 1))
                    }
                    Symbol {
                        objectName: "outputTrailing." + root.row.id
                        visible: root.standalone
                        name: root.row.outputTrailing
                        size: 10
                        color: output.quiet
                    }
                    Symbol {
                        objectName: "outputIndicator." + root.row.id
                        visible: !root.standalone && output.look.indicator === true
                        name: "chevron.down"
                        size: 9
                        color: output.color
                    }
                }
                background: Rectangle {
                    objectName: "outputFill." + root.row.id
                    readonly property color paint: output.look.fill === "base" ? root.Skin.base : output.strong
                    radius: output.look.radius || 0
                    color: Qt.rgba(paint.r, paint.g, paint.b, output.look.fillOpacity || 0)
                }
                Menu {
                    id: devices
                    MenuItem {
                        objectName: "clear." + root.row.id
                        text: StudioLanguage.english ? "Clear selection" : "清除选择"
                        enabled: root.row.chosen !== ""
                        onTriggered: {
                            devices.close()
                            root.view.choose(root.row.id, "")
                        }
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "noDevices." + root.row.id
                        enabled: false
                        visible: root.row.devices.length === 0
                        height: visible ? implicitHeight : 0
                        text: StudioLanguage.english ? "No stereo devices found" : "未找到立体声设备"
                    }
                    Instantiator {
                        model: root.row.devices
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "device." + root.row.id + "." + modelData.id
                            text: modelData.name
                            checkable: true
                            checked: modelData.id === root.row.chosen
                            // Closed first: the choice rebuilds the list under the chosen entry, and a
                            // menu whose entry goes while it triggers stays drawn.
                            onTriggered: {
                                devices.close()
                                root.view.choose(root.row.id, modelData.id)
                            }
                        }
                        onObjectAdded: (index, object) => devices.insertItem(index + 3, object)
                        onObjectRemoved: (index, object) => devices.removeItem(object)
                    }
                }
            }
        }

        // The route button; its tooltip sits on a holder, so a disabled button (waiting for playback,
        // restoring) still says why.
        Item {
            id: routeHolder
            Layout.preferredWidth: root.actionWidth
            implicitHeight: route.implicitHeight
            HoverHandler { id: routeHover }
            AudioTip3 {
                text: root.row.routeTooltip
                over: routeHover.hovered
                pressed: route.pressed
            }

            AbstractButton {
                id: route
                objectName: root.row.routeID
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 30
                enabled: !root.row.routeDisabled
                opacity: root.row.routeOpacity
                Accessible.name: root.row.routeLabelAccessible
                onClicked: root.view.pressRoute(root.row.id)
                // Companion window: a round face and the label in track 2; embedded: the label on a capsule,
                // faint for "Route" and solid for the others.
                contentItem: Row {
                    spacing: 6
                    AudioCircle3 {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.standalone
                        size: 30
                        symbol: root.row.routeSymbol
                        selected: root.row.routeSelected
                        tint: root.Skin.track(2)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: root.standalone ? route.width - 36 : route.width
                        horizontalAlignment: root.standalone ? Text.AlignLeft : Text.AlignHCenter
                        text: root.row.routeLabel
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Fonts.font("system", "semibold", 12)
                        color: root.standalone || root.row.routeKind === "route" ? root.Skin.track(2)
                                                                                  : (root.Skin.isLight ? "white" : root.Skin.base)
                    }
                }
                background: Rectangle {
                    radius: 9
                    visible: !root.standalone
                    color: Qt.rgba(root.Skin.track(2).r, root.Skin.track(2).g, root.Skin.track(2).b,
                                   root.row.routeKind === "route" ? 0.13 : 1)
                }
            }
        }

        // Companion window: a round face lit while open or while the chain works; embedded: the sliders
        // and a chevron that turns down while open.
        AbstractButton {
            id: effects
            objectName: "effects." + root.row.id
            implicitWidth: 42
            implicitHeight: 32
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: root.row.effectsLabel
            Accessible.description: root.row.effectsValue
            AudioTip3 {
                text: root.row.effectsTitle || ""
                over: effects.hovered
                pressed: effects.pressed
            }
            onClicked: root.view.toggleEffects(root.row.id)
            contentItem: Item {
                AudioCircle3 {
                    anchors.centerIn: parent
                    visible: root.standalone
                    size: 32
                    symbol: "slider.horizontal.3"
                    selected: root.row.opened === true
                    tint: root.row.opened || root.row.activeChain ? root.Skin.track(2) : "transparent"
                }
                Row {
                    anchors.centerIn: parent
                    visible: !root.standalone
                    spacing: 5
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "slider.horizontal.3"
                        color: root.row.activeChain ? root.Skin.track(2) : AudioKit3.muted(root.Skin)
                    }
                    Symbol {
                        objectName: "effectsChevron." + root.row.id
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 10
                        rotation: root.row.effectsRotation || 0
                        color: AudioKit3.muted(root.Skin)
                    }
                }
            }
            background: null
        }
    }
}
