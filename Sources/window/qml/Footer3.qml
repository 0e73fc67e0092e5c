// The status row: the take button, the tip of the current editor, the focused track's name, the desk's
// hint (where the routing policy's refusals land) with its details, and the meter readout.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

// A layout may hold a footer in more than one place and show one of them: only the footer in sight opens its
// popovers, so the window shows each of them once.
RowLayout {
    id: footer
    required property var view
    required property var desk
    required property StudioRegions3 regions
    readonly property bool en: view.studio ? view.studio.enMode : StudioLanguage.english
    readonly property bool accessibility: TextSize3.accessibility
    readonly property int tab: desk ? desk.tab : 0
    readonly property var tool: regions.revision >= 0 ? regions.editorTool(tab) : ({})
    readonly property string trackName: regions.revision >= 0 ? regions.focusedName() : ""
    readonly property string hint: regions.revision >= 0 ? regions.hintText() : ""
    readonly property string meters: regions.revision >= 0 ? regions.metersText() : ""
    // The width its place gives the row: the name and the readout give way inside it, so the row's least
    // width never passes it and never widens the window.
    property real room: 100000
    // What the row takes whatever it is given: its insets, the take and tip buttons (never compressed), the
    // details button's icon and the gaps between them.
    readonly property real fixedWidth: 10 + (take.visible ? take.implicitWidth + spacing : 0)
                                       + (tipButton.visible ? tipButton.implicitWidth + spacing : 0)
                                       + spacing + 22 + spacing + (meters.visible ? spacing : 0) + spacing
    readonly property real nameLeast: Math.min(name.implicitWidth, 40)
    readonly property real metersLeast: meters.visible
                                        ? Math.min(Math.ceil(meters.implicitWidth * meters.minimumPixelSize
                                                             / meters.font.pixelSize) + 2, 320)
                                        : 0
    // The least width that shows everything but the name whole: what the dock leaves the row.
    readonly property real needed: fixedWidth + nameLeast + metersLeast
    readonly property real free: Math.max(0, room - fixedWidth)
    spacing: 6
    Layout.minimumHeight: accessibility ? 44 : (view.hasTake ? 36 : 20)
    implicitHeight: Layout.minimumHeight

    function tr(zh, en) { return footer.en ? en : zh }

    Item { implicitWidth: 5 }
    Pad {
        id: take
        objectName: "studio.take"
        visible: footer.view.hasTake
        text: footer.tr("插入演奏", "Insert take")
        symbol: "waveform.badge.plus"
        on: true
        h: 32
        Accessible.description: footer.tr("将刚录制的演奏插入新轨，保留已有编曲。",
                                           "Add your latest performance on new tracks. Keep the existing arrangement.")
        onClicked: footer.view.perform("tool:take")
    }
    StudioPress3 {
        id: tipButton
        objectName: "studio.tip"
        visible: footer.view.showTips && footer.tool.tip !== undefined
        implicitWidth: 28
        implicitHeight: 22
        Accessible.name: footer.tr("小提示", "Tip") + " · " + (footer.tool.title || "")
        ToolTip.visible: hovered && !tipPopup.visible
        ToolTip.text: footer.tool.tip || ""
        contentItem: Symbol { name: "lightbulb"; color: Skin.accent }
        onClicked: footer.view.tipOpen = !footer.view.tipOpen
        Popup {
            id: tipPopup
            objectName: "studio.tipPopover"
            y: -height - 6
            width: 230 + 2 * padding
            visible: footer.view.tipOpen && footer.visible
            onClosed: footer.view.tipOpen = false
            background: Rectangle { color: Skin.panel; radius: 10; border.color: Skin.outline }
            ColumnLayout {
                width: 230
                spacing: 10
                RowLayout {
                    Symbol { name: footer.tool.icon || ""; color: Skin.titleInk }
                    Text { text: footer.tool.title || ""; color: Skin.titleInk; font: Fonts.font("system", "semibold", 15) }
                }
                Text {
                    Layout.preferredWidth: 230
                    text: footer.tool.tip || ""
                    wrapMode: Text.Wrap
                    color: Skin.titleInk
                    font: Fonts.font("system", "regular", 13)
                }
                Button {
                    objectName: "studio.hideTips"
                    flat: true
                    text: footer.tr("不再显示小提示", "Hide tips")
                    onClicked: {
                        footer.view.tipOpen = false
                        footer.view.showTips = false
                    }
                }
            }
        }
    }
    Text {
        id: name
        objectName: "studio.trackName"
        text: footer.trackName
        color: Skin.accent
        font: Fonts.font("system", "bold", 12)
        // Cut short at its own size: a smaller face would soon be too small to read.
        elide: Text.ElideRight
        // Shrinks with the row instead of pushing it wider than the window.
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(footer.nameLeast, footer.free)
        Layout.maximumWidth: Math.min(implicitWidth, 260)
        Behavior on text {
            enabled: !Motion3.reduced
            SequentialAnimation {
                NumberAnimation { target: name; property: "opacity"; to: 0.2; duration: 90 }
                PropertyAction {}
                Motion3Number { target: name; property: "opacity"; to: 1; kind: "selection" }
            }
        }
    }
    StudioPress3 {
        id: detailsButton
        objectName: "studio.details"
        Layout.fillWidth: true
        Layout.minimumWidth: 22
        implicitHeight: 22
        Accessible.name: footer.tr("音轨详情", "Track details")
        Accessible.description: [footer.trackName, footer.hint, footer.meters].join(", ")
        onClicked: footer.view.details = true
        // The first face that fits: the hint, then "Details" with its icon, then the icon.
        contentItem: Item {
            implicitHeight: 22
            Text {
                id: hintFace
                anchors.verticalCenter: parent.verticalCenter
                visible: implicitWidth <= parent.width
                text: footer.hint
                color: Skin.muted
                font: Fonts.font("system", "regular", 12)
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                visible: !hintFace.visible
                Symbol { name: "info.circle"; color: Skin.muted }
                Text {
                    visible: parent.parent.width >= implicitWidth + 22
                    text: footer.tr("详情", "Details")
                    color: Skin.muted
                    font: Fonts.font("system", "regular", 12)
                }
            }
        }
        Popup {
            objectName: "studio.detailsPopover"
            y: -height - 6
            width: 240 + 2 * padding
            visible: footer.view.details && footer.visible
            onClosed: footer.view.details = false
            background: Rectangle { color: Skin.panel; radius: 10; border.color: Skin.outline }
            ColumnLayout {
                width: 240
                spacing: 8
                Text { text: footer.trackName; color: Skin.titleInk; font: Fonts.font("system", "bold", 13) }
                Text { Layout.preferredWidth: 240; text: footer.hint; wrapMode: Text.Wrap; color: Skin.titleInk; font: Fonts.font("system", "regular", 13) }
                Text { Layout.preferredWidth: 240; text: footer.meters; wrapMode: Text.Wrap; color: Skin.titleInk; font: Fonts.font("monospaced", "regular", 12) }
            }
        }
    }
    Text {
        id: meters
        objectName: "studio.meters"
        visible: !footer.accessibility
        text: footer.meters
        color: Skin.accent
        font: Fonts.font("monospaced", "regular", 11)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(font.pixelSize * 0.7)
        elide: Text.ElideRight
        Layout.fillWidth: true
        // The readout keeps the room of its smallest size, so that the name and the hint beside it give
        // way first and its unit (or "Not measured") is cut only where the row has no more room.
        Layout.minimumWidth: Math.min(footer.metersLeast, Math.max(0, footer.free - name.Layout.minimumWidth))
        Layout.maximumWidth: Math.min(implicitWidth, 320)
    }
    Item { implicitWidth: 5 }
}
