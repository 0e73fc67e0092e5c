import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Studio

// A source card: glyph, title and subtitle, the options menu and the trim's gain row.
Item {
    id: root

    property var model
    property var card
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    function t(zh, en) { return StudioLanguage.english ? en : zh }

    objectName: "canvas.source." + card.index
    width: model.cardWidth
    height: 100
    x: card.x - width / 2
    y: card.y - height / 2

    LoopSurface3 {
        anchors.fill: parent
        tint: root.card.color
        highlighted: root.card.highlighted
        over: root.card.over
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: root.card.leading
        anchors.rightMargin: root.card.trailing
        spacing: 7
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: 10
            AudioGlyph3 {
                symbol: root.card.glyph
                color: root.card.color
                size: root.standalone ? 36 : 35
                app: root.card.app
                playing: false
                hasLevel: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "canvas.sourceTitle"
                    Layout.fillWidth: true
                    text: root.card.title
                    elide: Text.ElideMiddle
                    color: AudioKit3.ink(Skin)
                    font: Fonts.font(root.standalone ? "system" : "rounded", "semibold", 14)
                }
                Text {
                    objectName: "canvas.sourceSubtitle"
                    Layout.fillWidth: true
                    text: root.card.subtitle
                    elide: root.standalone ? Text.ElideMiddle : Text.ElideRight
                    color: AudioKit3.muted(Skin)
                    font: root.standalone ? Fonts.font("system", "regular", 11.5) : AudioKit3.caption
                }
            }
            AudioMenu3 {
                id: options
                objectName: "canvas.sourceMenu"
                symbol: "ellipsis"
                Accessible.name: root.card.title + root.t(" · 选项", " · Options")
                onClicked: menu.open()
                menu: Menu {
                    id: menu
                    objectName: "canvas.sourceMenuPopup"
                    property var pending: null
                    // The card as the menu opened, so redraws while it is shown keep its items.
                    property var shown: ({ sends: [], cables: [] })
                    onAboutToShow: shown = root.card
                    onClosed: {
                        const run = pending
                        pending = null
                        if (run) Qt.callLater(run)
                    }
                    MenuItem {
                        objectName: "canvas.inputChannels"
                        visible: root.card.hasDevice
                        height: visible ? implicitHeight : 0
                        enabled: root.card.ready
                        text: root.t("输入通道…", "Input channels…")
                        onTriggered: root.model.inputChannels(root.card.index)
                    }
                    Menu {
                        id: sendMenu
                        title: root.t("发送到", "Send to")
                        enabled: root.card.ready
                        Instantiator {
                            model: root.standalone ? menu.shown.sends : []
                            delegate: MenuItem {
                                required property var modelData
                                text: (modelData.sides[0].checked ? "✓ " : "") + modelData.title
                                onTriggered: root.model.send(root.card.index, 0, modelData.bus)
                            }
                            onObjectAdded: (index, object) => { if (menu.shown.sends[0].sides.length === 1) sendMenu.insertItem(index, object) }
                            onObjectRemoved: (index, object) => sendMenu.removeItem(object)
                        }
                        Instantiator {
                            model: root.standalone && menu.shown.sends.length && menu.shown.sends[0].sides.length > 1 ? menu.shown.sends : []
                            delegate: Menu {
                                id: sides
                                required property var modelData
                                title: modelData.title
                                MenuItem {
                                    text: (sides.modelData.sides[0].checked ? "✓ " : "") + sides.modelData.sides[0].title
                                    onTriggered: root.model.send(root.card.index, 0, sides.modelData.bus)
                                }
                                MenuItem {
                                    text: (sides.modelData.sides[1].checked ? "✓ " : "") + sides.modelData.sides[1].title
                                    onTriggered: root.model.send(root.card.index, 1, sides.modelData.bus)
                                }
                            }
                            onObjectAdded: (index, object) => sendMenu.insertMenu(index, object)
                            onObjectRemoved: (index, object) => sendMenu.removeMenu(object)
                        }
                    }
                    Instantiator {
                        model: menu.shown.cables
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.text
                            onTriggered: root.model.choose(modelData.id)
                        }
                        onObjectAdded: (index, object) => menu.insertItem(2 + index, object)
                        onObjectRemoved: (index, object) => menu.removeItem(object)
                    }
                    MenuSeparator {
                        visible: root.card.cables.length > 0
                        height: visible ? implicitHeight : 0
                    }
                    MenuItem {
                        objectName: "canvas.removeSource"
                        enabled: root.card.ready
                        text: root.t("移除音源", "Remove source")
                        // Once the menu has closed: the card and its menu go with the source.
                        onTriggered: { const m = root.model, i = root.card.index; menu.pending = () => m.removeSource(i) }
                    }
                    Component.onCompleted: if (!root.standalone) menu.removeMenu(sendMenu)
                }
            }
        }
        LoopVolume3 {
            Layout.fillWidth: true
            AudioWindowKey3.enabled: root.card.gainEnabled
            title: root.card.title
            gain: root.card.gain
            muted: root.card.muted
            tint: root.card.color
            readout: root.card.readout
            onToggle: root.model.toggleSourceMute(root.card.index)
            onChange: value => root.model.setSourceGain(root.card.index, value)
            onDrag: begin => root.model.faderDrag(begin)
        }
        Item { Layout.fillHeight: true }
    }
}
