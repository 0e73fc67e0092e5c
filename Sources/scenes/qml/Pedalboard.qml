import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Scenes

// The stage song's guitar rig as a pedalboard: the top row of rig controls, then the pedals in chain order
// (dragged onto each other to reorder) and the tile that adds one.
Item {
    id: root
    objectName: "Pedalboard"

    property QtObject studio

    readonly property alias board: vm
    readonly property bool en: vm.english
    readonly property bool classic: Skin.skin === "classic"
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property color secondary: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.55)

    implicitWidth: 570
    implicitHeight: 182

    PedalboardModel3 {
        id: vm
        studio: root.studio
        onDestinationChanged: if (destination !== "") root.reveal(destination)
    }

    function t(zh, en) { return root.en ? en : zh }

    // Centres the card of pedal `id` in the row, then clears the request.
    function reveal(id) {
        Qt.callLater(function () {
            let card = null
            for (let i = 0; i < cards.count; ++i) {
                const item = cards.itemAt(i)
                if (item && item.pedal.id === id) card = item
            }
            vm.clearDestination()
            if (!card) return
            const most = Math.max(0, row.contentWidth - row.width)
            const wanted = Math.min(Math.max(card.x + pedals.x + card.width / 2 - row.width / 2, 0), most)
            scroll.stop()
            if (Motion3.reduced) {
                row.contentX = wanted
                return
            }
            ends.start = row.contentX
            ends.end = wanted
            ends.progress = 0
            scroll.start()
        })
    }
    // The scroll runs linearly in time; the curve shapes where it is at each moment.
    QtObject {
        id: ends
        property real start: 0
        property real end: 0
        property real progress: 0
        onProgressChanged: row.contentX = start + (end - start) * vm.scrollCurve(progress)
    }
    NumberAnimation {
        id: scroll
        target: ends
        property: "progress"
        from: 0
        to: 1
        duration: 500
    }

    Rectangle {
        anchors.fill: parent
        radius: Skin.radius
        color: root.classic ? Qt.rgba(18 / 255, 17 / 255, 16 / 255, 1) : Skin.panel
    }

    Column {
        anchors.fill: parent
        spacing: 3

        // 1. The top row.
        Strip {
            id: top
            objectName: "topRow"
            width: parent.width
            height: 35
            Row {
                spacing: 6
                height: 31
                Pad {
                    objectName: "blueprint"
                    text: root.t("蓝图", "Blueprint")
                    symbol: "point.3.connected.trianglepath.dotted"
                    on: true
                    h: 28
                    onClicked: vm.openBlueprint()
                }
                Pad {
                    objectName: "scenes"
                    text: root.t("编排", "Scenes") + (vm.sceneCount > 0 ? " · " + vm.sceneCount : "")
                    symbol: "timeline.selection"
                    on: vm.scenesLit
                    h: 28
                    onClicked: vm.openScenes()
                }
                Pad {
                    objectName: "test"
                    text: root.t("试听", "Test")
                    symbol: "play.fill"
                    on: true
                    h: 28
                    onClicked: vm.test()
                }
                Pad {
                    objectName: "bypass"
                    text: root.t("总旁通", "Bypass")
                    symbol: "power"
                    on: vm.bypass
                    h: 28
                    onClicked: vm.toggleBypass()
                }
                StudioMenuStyle3 {
                    objectName: "add"
                    enabled: vm.count <= 11
                    padding: 0
                    menu: addMenu
                    contentItem: Face { text: root.t("添加", "Add") + "  " + vm.count + "/12"; symbol: "plus"; h: 28 }
                    Menu {
                        id: addMenu
                        objectName: "addMenu"
                        Repeater {
                            model: vm.kinds
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                objectName: "add." + index
                                text: modelData
                                onTriggered: vm.add(index)
                            }
                        }
                    }
                }
                StudioMenuStyle3 {
                    objectName: "source"
                    padding: 0
                    menu: sourceMenu
                    contentItem: Face { text: vm.sources[vm.source] || ""; symbol: "guitars"; h: 28 }
                    Menu {
                        id: sourceMenu
                        objectName: "sourceMenu"
                        Repeater {
                            model: vm.sources
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                objectName: "source." + index
                                text: modelData
                                icon.source: index === vm.source ? Symbols.source("checkmark", palette.text) : ""
                                onTriggered: vm.setSource(index)
                            }
                        }
                    }
                }
                StudioMenuStyle3 {
                    objectName: "preset"
                    padding: 0
                    menu: presetMenu
                    contentItem: Face { text: vm.presetLabel; symbol: "slider.horizontal.3"; h: 28 }
                    // The lists are placed by index: a Repeater's late items land wherever the menu's
                    // own ordering puts them, a saved preset among the factory ones.
                    Menu {
                        id: presetMenu
                        objectName: "presetMenu"
                        // Where an item stands in the menu now.
                        function place(item) {
                            for (let i = 0; i < count; ++i) {
                                if (itemAt(i) === item) return i
                            }
                            return -1
                        }
                        MenuItem {
                            id: factoryHeader
                            objectName: "factoryHeader"
                            text: root.t("出厂预设", "Factory")
                            enabled: false
                        }
                        Instantiator {
                            model: vm.factory
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                objectName: "factory." + index
                                text: modelData
                                onTriggered: vm.applyFactory(index)
                            }
                            onObjectAdded: (index, object) => presetMenu.insertItem(presetMenu.place(factoryHeader) + 1 + index, object)
                            onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                        }
                        MenuSeparator { visible: vm.saved.length > 0; height: visible ? implicitHeight : 0 }
                        MenuItem {
                            id: savedHeader
                            objectName: "savedHeader"
                            text: root.t("我的预设", "My presets")
                            enabled: false
                            visible: vm.saved.length > 0
                            height: visible ? implicitHeight : 0
                        }
                        Instantiator {
                            model: vm.saved
                            delegate: MenuItem {
                                required property string modelData
                                objectName: "saved." + modelData
                                text: modelData
                                onTriggered: vm.applySaved(modelData)
                            }
                            onObjectAdded: (index, object) => presetMenu.insertItem(presetMenu.place(savedHeader) + 1 + index, object)
                            onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                        }
                        MenuItem {
                            objectName: "unreadNote"
                            text: vm.unreadNote
                            enabled: false
                            visible: vm.unreadNote !== ""
                            height: visible ? implicitHeight : 0
                        }
                        Menu {
                            id: deleteMenu
                            objectName: "deleteMenu"
                            title: root.t("删除预设", "Delete preset")
                            enabled: vm.saved.length > 0
                            Instantiator {
                                model: vm.saved
                                delegate: MenuItem {
                                    required property string modelData
                                    objectName: "delete." + modelData
                                    text: modelData
                                    onTriggered: {
                                        confirmDelete.name = modelData
                                        confirmDelete.open()
                                    }
                                }
                                onObjectAdded: (index, object) => deleteMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => deleteMenu.removeItem(object)
                            }
                        }
                    }
                }
                Pad {
                    objectName: "save"
                    text: root.t("存预设", "Save preset")
                    symbol: "square.and.arrow.down"
                    h: 28
                    onClicked: {
                        nameField.text = ""
                        naming.open()
                        nameField.forceActiveFocus()
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t("输出", "Output")
                    color: root.ink
                    font.pixelSize: 11
                }
                Slider {
                    id: output
                    objectName: "output"
                    width: 95
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: 1
                    value: vm.output
                    palette.highlight: Skin.accent
                    onMoved: vm.setOutput(value)
                    onPressedChanged: if (!pressed) vm.endOutput()
                }
                Text {
                    objectName: "outputText"
                    width: 65
                    anchors.verticalCenter: parent.verticalCenter
                    text: vm.outputText
                    color: Skin.accent
                    font.pixelSize: 11
                    font.family: "monospace"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t("上下拖动旋钮 · 双击复位", "Drag vertically · Double-click to reset")
                    color: root.secondary
                    font.pixelSize: 11
                }
            }
        }

        // 2. The pedals.
        Flickable {
            id: row
            objectName: "pedalRow"
            width: parent.width
            height: 144
            contentWidth: pedals.width + 10
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true
            Row {
                id: pedals
                x: 5
                y: 3
                spacing: 9
                move: Transition { Motion3Number { properties: "x"; kind: "panel" } }
                Repeater {
                    id: cards
                    // By count, so that an edit updates the cards in place and a knob keeps its drag.
                    model: vm.count
                    delegate: PedalCard {
                        id: card
                        required property int index
                        board: vm
                        pedal: vm.pedals[index] || ({ id: "", kind: 0, title: "", colour: "black", on: false, live: false,
                                                      position: index, values: [0, 0, 0], labels: ["", "", ""],
                                                      readouts: ["", "", ""], resets: [0, 0, 0] })
                        // Dragged by its upper-case id onto another card, while the rig is a plain chain.
                        DragHandler {
                            id: drag
                            objectName: "dragHandler"
                            enabled: !vm.linked
                            target: null
                            // The row's own flick never takes a card's drag away.
                            grabPermissions: PointerHandler.CanTakeOverFromAnything
                            onCentroidChanged: {
                                if (!active) return
                                const at = root.mapFromItem(card, centroid.position.x, centroid.position.y)
                                ghost.x = at.x
                                ghost.y = at.y
                            }
                            onActiveChanged: {
                                if (active) {
                                    ghost.Drag.start()
                                } else {
                                    ghost.Drag.drop()
                                }
                            }
                        }
                        Item {
                            id: ghost
                            parent: root
                            x: -10
                            y: -10
                            width: 1
                            height: 1
                            readonly property string dropText: card.pedal.id
                            Drag.keys: ["text/plain"]
                            Drag.mimeData: ({ "text/plain": card.pedal.id })
                            Drag.supportedActions: Qt.MoveAction
                        }
                        DropArea {
                            objectName: "dropArea"
                            anchors.fill: parent
                            enabled: !vm.linked
                            keys: ["text/plain"]
                            onDropped: (drop) => {
                                // A drag inside the window carries its text on its source.
                                const text = drop.hasText ? drop.text
                                           : drop.source && drop.source.dropText !== undefined ? drop.source.dropText : ""
                                vm.drop(text, card.pedal.id)
                                drop.acceptProposedAction()
                            }
                        }
                    }
                }
                // The add tile, while there is room.
                StudioMenuStyle3 {
                    objectName: "addTile"
                    visible: vm.count <= 11
                    width: 105
                    height: 131
                    padding: 0
                    menu: tileMenu
                    contentItem: Item {
                        Canvas {
                            anchors.fill: parent
                            property color line: Skin.outline
                            onLineChanged: requestPaint()
                            onPaint: {
                                const ctx = getContext("2d")
                                ctx.reset()
                                ctx.globalAlpha = 0.65
                                ctx.strokeStyle = line
                                ctx.lineWidth = 1
                                ctx.setLineDash([5, 4])
                                ctx.beginPath()
                                ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 8, 8)
                                ctx.stroke()
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            spacing: 7
                            Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "plus.circle"; size: 22; color: root.secondary }
                            Text {
                                text: root.t("添加效果器", "Add pedal")
                                color: root.secondary
                                font.pixelSize: 11
                            }
                        }
                    }
                    Menu {
                        id: tileMenu
                        objectName: "tileMenu"
                        Repeater {
                            model: vm.kinds
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                text: modelData
                                onTriggered: vm.add(index)
                            }
                        }
                    }
                }
            }
        }
    }

    // The save-preset sheet.
    Popup {
        id: naming
        objectName: "naming"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 22
        width: 355
        background: Rectangle { color: Skin.panel; radius: Skin.radius; border.color: Skin.outline }
        readonly property string trimmed: vm.trimmedName(nameField.text)
        readonly property bool admitted: !vm.full || vm.saved.indexOf(trimmed) >= 0
        function save() {
            if (trimmed === "" || !vm.writable || !admitted) return
            vm.savePreset(nameField.text)
            naming.close()
        }
        contentItem: Column {
            spacing: 15
            Text {
                text: root.t("保存吉他预设", "Save guitar preset")
                color: root.ink
                font.pixelSize: 15
                font.bold: true
            }
            TextField {
                id: nameField
                objectName: "presetName"
                focus: true
                width: parent.width
                placeholderText: root.t("预设名称", "Preset name")
                onTextChanged: {
                    const cut = vm.cutName(text)
                    if (cut !== text) text = cut
                }
                Keys.onReturnPressed: naming.save()
                Keys.onEnterPressed: naming.save()
                Keys.onEscapePressed: naming.close()
            }
            Text {
                objectName: "namingNote"
                visible: !vm.writable || !naming.admitted
                text: !vm.writable ? vm.unreadNote
                                   : root.t("最多 %1 个预设：请用已有的名称，或先删除一个。", "Up to %1 presets: use an existing name, or delete one first.").arg(vm.presetLimit)
                color: root.secondary
                font.pixelSize: 11
                width: parent.width
                wrapMode: Text.Wrap
            }
            Item {
                width: parent.width
                height: saveButton.height
                Pad {
                    objectName: "cancelSave"
                    text: root.t("取消", "Cancel")
                    h: 28
                    onClicked: naming.close()
                }
                Pad {
                    id: saveButton
                    objectName: "confirmSave"
                    anchors.right: parent.right
                    text: vm.exists(nameField.text) ? root.t("覆盖同名预设", "Replace existing") : root.t("保存", "Save")
                    enabled: naming.trimmed !== "" && vm.writable && naming.admitted
                    on: true
                    h: 28
                    onClicked: naming.save()
                }
            }
        }
    }

    // The delete confirmation.
    Dialog {
        id: confirmDelete
        objectName: "confirmDelete"
        property string name
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 340
        title: root.t("删除预设？", "Delete preset?")
        Label { text: confirmDelete.name }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmDelete.delete"
                text: root.t("删除", "Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    vm.deletePreset(confirmDelete.name)
                    confirmDelete.close()
                }
            }
            Button {
                objectName: "confirmDelete.cancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirmDelete.close()
            }
        }
    }
}
