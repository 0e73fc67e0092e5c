import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The mixer of the editor dock: one strip per track. The rules and commits live in MixerState3; each
// control hands its final value once, which the desk records as one undo step.
Item {
    id: root
    objectName: "Mixer3"

    property QtObject desk
    property bool narrow: false
    readonly property bool english: StudioLanguage.english
    readonly property bool light: Skin.isLight
    readonly property bool candy: Skin.isCandy
    readonly property bool classic: Skin.skin === "classic"
    readonly property color ink: light ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property color seaA: classic ? Qt.rgba(107 / 255, 209 / 255, 187 / 255, 1) : (Skin.skin, Skin.track(2))
    readonly property color skyB: classic ? Qt.rgba(136 / 255, 194 / 255, 224 / 255, 1) : (Skin.skin, Skin.track(3))
    function t(zh, en) { return english ? en : zh }

    property alias state: mixer
    // The track whose narrow strip shows its details popover, or "".
    property string expanded: ""
    implicitHeight: narrow ? 214 : 268

    component Controls: RowLayout {
        id: controls
        property var s
        property color trackColor: (Skin.skin, Skin.track(s ? s.instrument : 0))
        property bool slim: false
        property string prefix: "mixer"
        spacing: 4
        Volume3 {
            objectName: controls.prefix + ".volume." + controls.s.index
            rules: mixer; english: root.english
            value: controls.s.volume; automated: controls.s.volumeAutomated
            onUpdate: function(v) { mixer.setVolume(controls.s.id, v) }
        }
        Column {
            spacing: controls.slim ? 7 : 2
            Dial3 {
                objectName: controls.prefix + ".pan." + controls.s.index
                rules: mixer; english: root.english
                title: root.t("声像", "Pan"); amount: controls.s.pan; lower: -1; upper: 1
                tint: controls.trackColor; isPan: true; automated: controls.s.panAutomated
                onUpdate: function(v) { mixer.setPan(controls.s.id, v) }
            }
            Dial3 {
                visible: !controls.slim
                rules: mixer; english: root.english
                title: "A"; amount: controls.s.sendA; tint: root.seaA; automated: controls.s.sendAAutomated
                onUpdate: function(v) { mixer.setSend(controls.s.id, false, v) }
            }
            Dial3 {
                visible: !controls.slim
                rules: mixer; english: root.english
                title: "B"; amount: controls.s.sendB; tint: root.skyB; automated: controls.s.sendBAutomated
                onUpdate: function(v) { mixer.setSend(controls.s.id, true, v) }
            }
            MixerFlag3 {
                visible: controls.slim
                title: "M"; on: controls.s.mute; ink: root.ink; tint: root.seaA
                Accessible.name: root.t("静音", "Mute")
                onClicked: mixer.toggleMute(controls.s.id)
            }
            MixerFlag3 {
                visible: controls.slim
                title: "S"; on: controls.s.solo; ink: root.ink; tint: Skin.accent
                Accessible.name: root.t("独奏", "Solo")
                onClicked: mixer.toggleSolo(controls.s.id)
            }
        }
        Column {
            visible: !controls.slim
            spacing: 2
            Repeater {
                model: [[root.t("高", "Hi"), "highDB"], [root.t("中", "Mid"), "midDB"], [root.t("低", "Lo"), "lowDB"]]
                Dial3 {
                    required property var modelData
                    required property int index
                    rules: mixer; english: root.english
                    title: modelData[0]; amount: controls.s[modelData[1]]; lower: -18; upper: 18
                    onUpdate: function(v) { mixer.setBand(controls.s.id, index, v) }
                }
            }
        }
    }

    component Sidechain: Column {
        id: sidechain
        property var s
        property real w: mixer.stripWidth - 14
        width: w
        spacing: 3
        StudioPress3 {
            width: parent.width
            height: 22
            ToolTip.text: root.t("选择触发闪避的来源轨道", "Select a sidechain source")
            background: Rectangle { radius: 4; color: root.light ? Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.06) : Qt.rgba(0, 0, 0, 0.4) }
            contentItem: RowLayout {
                spacing: 4
                Text { Layout.leftMargin: 6; text: root.t("侧链", "Sidechain"); font.pixelSize: 10; font.weight: Font.Medium; color: Skin.muted }
                Text { Layout.fillWidth: true; text: sidechain.s.keyName; elide: Text.ElideRight; font.pixelSize: 10; font.weight: Font.Medium; color: sidechain.s.keyed ? root.seaA : Skin.muted }
                Symbol { Layout.rightMargin: 6; name: "chevron.down"; size: 9; color: Skin.muted }
            }
            onClicked: keyMenu.popup()
            Menu {
                id: keyMenu
                MenuItem { text: root.t("关闭侧链", "Disable sidechain"); onTriggered: mixer.chooseKey(sidechain.s.id, "") }
                Repeater {
                    model: sidechain.s.keys
                    MenuItem {
                        required property var modelData
                        text: (modelData.checked ? "✓ " : "") + modelData.name
                        onTriggered: mixer.chooseKey(sidechain.s.id, modelData.id)
                    }
                }
            }
        }
        Row {
            height: 20
            spacing: 3
            enabled: sidechain.s.keyed
            opacity: enabled ? 1 : 0.45
            Text {
                width: 31
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round((depth.pressed ? depth.value : sidechain.s.ducking) * 100) + "%"
                font.pixelSize: 10; font.family: "DejaVu Sans Mono"; color: root.ink
            }
            Slider {
                id: depth
                width: sidechain.w - 34
                anchors.verticalCenter: parent.verticalCenter
                from: 0; to: 1
                value: sidechain.s.ducking
                Accessible.name: root.t("侧链深度", "Ducking depth")
                onPressedChanged: if (!pressed && value !== sidechain.s.ducking) mixer.setDucking(sidechain.s.id, value)
            }
        }
    }

    MixerState3 {
        id: mixer
        desk: root.desk
        narrow: root.narrow
        english: root.english
        onStripsChanged: Qt.callLater(root.centre, shownOnce)
        property bool shownOnce: false
    }

    function centre(animated) {
        const target = mixer.centre(row.width)
        if (animated && !Motion3.reduced) {
            scroll.from = row.contentX
            scroll.to = target
            scroll.restart()
        } else {
            row.contentX = target
        }
        mixer.shownOnce = true
    }

    Rectangle {
        anchors.fill: parent
        color: root.classic ? "#151515" : Skin.base
    }

    ListView {
        id: row
        objectName: "mixer.row"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 7
        leftMargin: 5
        rightMargin: 5
        topMargin: 5
        clip: true
        model: mixer.strips
        snapMode: ListView.SnapToItem
        ScrollIndicator.horizontal: ScrollIndicator {}
        NumberAnimation {
            id: scroll
            target: row
            property: "contentX"
            duration: 500
            easing.type: Easing.OutCubic
        }
        delegate: Rectangle {
            id: strip
            required property var modelData
            readonly property var s: modelData
            readonly property color trackColor: (Skin.skin, Skin.track(s.instrument))
            width: mixer.stripWidth
            height: row.height - 10
            radius: root.candy ? 16 : 8
            border.width: s.current ? 1.4 : 1
            border.color: s.current ? Skin.accent : (root.light ? Skin.outline : Qt.rgba(1, 1, 1, 0.09))
            gradient: Gradient {
                GradientStop { position: 0; color: root.classic ? (strip.s.current ? "#3A3A38" : "#2A2927") : (strip.s.current ? Skin.selected : Skin.surface) }
                GradientStop { position: 1; color: root.classic ? "#1E1E1D" : Skin.panel }
            }
            Rectangle {
                width: 52; height: root.candy ? 4 : 2
                anchors.horizontalCenter: parent.horizontalCenter
                color: strip.trackColor
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: root.narrow ? 4 : 7
                spacing: root.narrow ? 3 : 6
                RowLayout {
                    spacing: 4
                    Layout.preferredHeight: 26
                    StudioPress3 {
                        objectName: "mixer.name." + strip.s.index
                        Layout.fillWidth: true
                        implicitHeight: 26
                        ToolTip.text: strip.s.name
                        onClicked: mixer.focus(strip.s.id)
                        contentItem: Row {
                            spacing: 4
                            Text {
                                visible: !root.narrow
                                anchors.verticalCenter: parent.verticalCenter
                                text: strip.s.number
                                font.pixelSize: 10
                                font.bold: true
                                font.family: "DejaVu Sans Mono"
                                color: strip.trackColor
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.parent.width - (root.narrow ? 0 : 24)
                                text: strip.s.name
                                elide: Text.ElideRight
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: strip.s.current ? Skin.accent : root.ink
                            }
                        }
                    }
                    MixerFlag3 {
                        visible: !root.narrow
                        objectName: "mixer.mute." + strip.s.index
                        title: "M"; on: strip.s.mute; ink: root.ink
                        tint: root.light ? Qt.rgba(173 / 255, 49 / 255, 64 / 255, 1) : Qt.rgba(1, 144 / 255, 123 / 255, 1)
                        Accessible.name: root.t("静音", "Mute")
                        Accessible.description: on ? root.t("开", "On") : root.t("关", "Off")
                        onClicked: mixer.toggleMute(strip.s.id)
                    }
                    MixerFlag3 {
                        visible: !root.narrow
                        objectName: "mixer.solo." + strip.s.index
                        title: "S"; on: strip.s.solo; ink: root.ink; tint: Skin.accent
                        Accessible.name: root.t("独奏", "Solo")
                        Accessible.description: on ? root.t("开", "On") : root.t("关", "Off")
                        onClicked: mixer.toggleSolo(strip.s.id)
                    }
                }
                Controls { s: strip.s; slim: root.narrow }
                Sidechain { visible: !root.narrow; Layout.fillWidth: true; s: strip.s }
                Pad {
                    id: details
                    visible: root.narrow
                    objectName: "mixer.details." + strip.s.index
                    Layout.fillWidth: true
                    text: root.t("详情", "Details")
                    symbol: "slider.horizontal.3"
                    h: 24
                    onClicked: root.expanded = strip.s.id
                    Popup {
                        id: popover
                        objectName: "mixer.popover." + strip.s.index
                        // The strips are made anew after each commit; the open popover is kept by track.
                        visible: root.narrow && root.expanded === strip.s.id
                        // Below the button, pushed back inside the window where it does not fit.
                        y: details.height + 4
                        margins: 4
                        width: 170
                        padding: 8
                        onClosed: if (root.expanded === strip.s.id) root.expanded = ""
                        background: Rectangle { color: Skin.panel; radius: 10; border.color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.6) }
                        contentItem: Column {
                            spacing: 6
                            Text { text: strip.s.name; elide: Text.ElideRight; width: 154; font.pixelSize: 15; font.bold: true; color: Skin.accent }
                            Controls { s: strip.s; slim: false; prefix: "mixer.popover" }
                            Sidechain { s: strip.s; w: 154 }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
