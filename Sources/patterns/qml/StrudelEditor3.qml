import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Patterns

// The pattern code editor: a rounded panel with the coloured text, and with a draft `store` (the
// workbench) a navigation bar (line and column, find, go to line) and a gutter of line numbers; below, the
// hint strip with the guide for the caret and its insertable choices. A lesson's exercise gives no store:
// then there is neither bar nor gutter, and the hint strip is always shown. The text is the host's:
// `edited` hands every change the user makes back to it.
Item {
    id: editor
    objectName: "StrudelEditor3"

    property string text: ""
    // The draft store whose selected draft's caret, selection and scroll the editor follows.
    property QtObject store: null
    signal edited(string text)
    readonly property alias control: control

    readonly property bool positioned: store !== null
    property bool searching: false
    property bool byLine: false
    property string query: ""
    property bool failed: false

    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    function faded(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }
    readonly property var lineColours: ({
        classic: Qt.rgba(244 / 255, 195 / 255, 118 / 255, 1), celadon: Qt.rgba(147 / 255, 234 / 255, 207 / 255, 1),
        candy: Qt.rgba(255 / 255, 221 / 255, 128 / 255, 1), candyPink: Qt.rgba(255 / 255, 226 / 255, 131 / 255, 1),
        candyBlue: Qt.rgba(255 / 255, 226 / 255, 140 / 255, 1), candyGreen: Qt.rgba(255 / 255, 228 / 255, 128 / 255, 1),
        rose: Qt.rgba(171 / 255, 46 / 255, 100 / 255, 1), sky: Qt.rgba(32 / 255, 98 / 255, 162 / 255, 1),
        mint: Qt.rgba(17 / 255, 108 / 255, 80 / 255, 1) })

    implicitWidth: 480
    implicitHeight: 320

    // Opening in the other mode starts with an empty field; closing keeps the query for the next opening.
    function openSearch(line) {
        if (line !== byLine) query = ""
        byLine = line
        failed = false
        searching = true
        field.forceActiveFocus()
    }
    function closeSearch() {
        searching = false
        field.focus = false
        area.forceActiveFocus()
    }
    // A line found closes the bar; matches leave it open for the next one.
    function locate(backwards) {
        const found = control.locate(query, byLine, backwards)
        failed = !found
        if (found && byLine) closeSearch()
    }
    onQueryChanged: failed = false

    onWidthChanged: control.viewportChanged()
    onHeightChanged: control.viewportChanged()

    Shortcut {
        sequence: "Ctrl+L"
        enabled: editor.positioned && editor.visible
        onActivated: editor.openSearch(true)
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: editor.positioned && editor.visible
        onActivated: editor.openSearch(false)
    }
    Shortcut {
        sequence: "Ctrl+G"
        enabled: editor.searching && editor.visible
        onActivated: editor.locate(false)
    }
    Shortcut {
        sequence: "Shift+Ctrl+G"
        enabled: editor.searching && !editor.byLine && editor.visible
        onActivated: editor.locate(true)
    }
    Shortcut {
        sequence: "Escape"
        enabled: editor.searching && editor.visible
        onActivated: editor.closeSearch()
    }

    // The bound text stays authoritative: the control shows it and carries each edit back exactly.
    StrudelControl3 {
        id: control
        document: area.textDocument
        view: area
        viewport: flick
        store: editor.store
        active: editor.visible
        text: editor.text
        composing: area.inputMethodComposing
        light: Skin.isLight
        accent: Skin.accent
        muted: Skin.muted
        stringColor: (Skin.skin, Skin.track(2))
        operatorColor: (Skin.skin, Skin.track(1))
        onEdited: editor.edited(text)
    }

    component BarButton: StudioPress3 {
        id: bar
        property string symbol
        property string label
        property string help: label
        implicitWidth: 30
        implicitHeight: 30
        Accessible.name: label
        ToolTip.text: help
        ToolTip.visible: hovered && help !== ""
        contentItem: Item {
            Symbol { anchors.centerIn: parent; name: bar.symbol; color: Skin.muted; size: 15 }
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Skin.base
        radius: 10
        clip: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // The navigation bar: where the caret is, or the field of a find or a go-to-line.
            Item {
                id: navigation
                objectName: "strudel.navigation"
                visible: editor.positioned
                Layout.fillWidth: true
                implicitHeight: 30
                // The panel colour with the frame's rounded top corners.
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Skin.panel
                    Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 10; color: Skin.panel }
                }

                RowLayout {
                    id: lineRow
                    anchors { fill: parent; leftMargin: 9; rightMargin: 9 }
                    spacing: 4
                    enabled: !editor.searching
                    opacity: editor.searching ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { Motion3Number { kind: "selection" } }
                    StudioPress3 {
                        id: lineButton
                        objectName: "strudel.line"
                        readonly property string label: editor.t("行 " + control.line + " · 列 " + control.column,
                                                                 "Ln " + control.line + " · Col " + control.column)
                        implicitHeight: Math.max(30, lineLabel.implicitHeight)
                        implicitWidth: lineLabel.implicitWidth
                        Accessible.name: label
                        ToolTip.text: editor.t("跳到指定行 Ctrl+L", "Go to line Ctrl+L")
                        ToolTip.visible: hovered
                        onClicked: editor.openSearch(true)
                        contentItem: Label {
                            id: lineLabel
                            text: lineButton.label
                            font: Fonts.font("monospaced", "regular", 12)
                            color: Skin.muted
                            maximumLineCount: 1
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    Item { Layout.fillWidth: true }
                    BarButton {
                        objectName: "strudel.find"
                        symbol: "magnifyingglass"
                        label: editor.t("查找", "Find")
                        help: editor.t("查找 Ctrl+F", "Find Ctrl+F")
                        onClicked: editor.openSearch(false)
                    }
                }

                RowLayout {
                    id: searchRow
                    anchors { fill: parent; leftMargin: 9; rightMargin: 9 }
                    spacing: 4
                    enabled: editor.searching
                    opacity: editor.searching ? 1 : 0
                    visible: editor.searching || opacity > 0
                    Behavior on opacity { Motion3Number { kind: "selection" } }
                    TextField {
                        id: field
                        objectName: "strudel.query"
                        Layout.fillWidth: true
                        text: editor.query
                        onTextEdited: editor.query = text
                        onAccepted: editor.locate(false)
                        placeholderText: editor.byLine ? editor.t("行号", "Line") : editor.t("查找", "Find")
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        font: Fonts.font("system", "regular", 13)
                        color: editor.ink
                        placeholderTextColor: Skin.muted
                        leftPadding: 2
                        rightPadding: 2
                        background: null
                    }
                    Item {
                        objectName: "strudel.noMatch"
                        visible: editor.failed
                        implicitWidth: 18
                        implicitHeight: 18
                        readonly property string label: editor.t("没有匹配项", "No match")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: label
                        Symbol { anchors.centerIn: parent; name: "exclamationmark.circle"; color: Skin.accent; size: 15 }
                    }
                    BarButton {
                        objectName: "strudel.previous"
                        visible: !editor.byLine
                        symbol: "chevron.up"
                        label: editor.t("上一个", "Previous match")
                        onClicked: editor.locate(true)
                    }
                    BarButton {
                        objectName: "strudel.next"
                        symbol: editor.byLine ? "return" : "chevron.down"
                        label: editor.byLine ? editor.t("跳转", "Go") : editor.t("下一个", "Next match")
                        onClicked: editor.locate(false)
                    }
                    BarButton {
                        objectName: "strudel.close"
                        symbol: "xmark"
                        label: editor.t("返回源码", "Back to source")
                        onClicked: editor.closeSearch()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: editor.positioned ? 24 : 64
                spacing: 0

                // The line numbers of the visible lines; the caret's line stands out in the skin's own colour.
                Rectangle {
                    id: gutter
                    objectName: "strudel.gutter"
                    visible: editor.positioned && editor.width >= 365
                    Layout.preferredWidth: 48
                    Layout.fillHeight: true
                    color: editor.faded(Skin.panel, 0.5)
                    clip: true
                    Accessible.ignored: true
                    readonly property color current: editor.lineColours[Skin.skin] || Skin.accent
                    readonly property color other: editor.faded(Skin.muted, 0.74)
                    Repeater {
                        model: gutter.visible ? control.marks : []
                        Text {
                            required property var modelData
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            y: modelData.y + 1
                            text: modelData.number
                            font: Fonts.font("monospaced", "regular", 11)
                            color: modelData.number === control.line ? gutter.current : gutter.other
                        }
                    }
                }

                Flickable {
                    id: flick
                    objectName: "strudel.scroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: area.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    TextEdit {
                        id: area
                        objectName: "strudel.editor"
                        width: flick.width
                        // The whole code area takes the pointer: a click below the last line puts the caret
                        // at the nearest place in the text. The text's own height still sets the scrolling.
                        height: Math.max(implicitHeight, flick.height)
                        font: Fonts.font("monospaced", "regular", 14)
                        color: editor.ink
                        selectionColor: Skin.selected
                        selectedTextColor: editor.ink
                        wrapMode: TextEdit.Wrap
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 9
                        bottomPadding: 9
                        selectByMouse: true
                        persistentSelection: true
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        Accessible.name: editor.t("Strudel 源码", "Strudel source")
                        // The caret in the skin's accent, blinking at the desktop's rate.
                        cursorDelegate: Rectangle {
                            id: caret
                            property bool lit: true
                            width: 2
                            color: Skin.accent
                            opacity: area.cursorVisible && lit ? 1 : 0
                            Timer {
                                running: area.activeFocus && area.cursorVisible && Qt.styleHints.cursorFlashTime > 0
                                repeat: true
                                interval: Math.max(Qt.styleHints.cursorFlashTime / 2, 1)
                                onRunningChanged: caret.lit = true
                                onTriggered: caret.lit = !caret.lit
                            }
                            Connections {
                                target: area
                                function onCursorPositionChanged() { caret.lit = true }
                            }
                        }
                        // The caret stays in sight as it moves.
                        onCursorRectangleChanged: {
                            if (cursorRectangle.y < flick.contentY) flick.contentY = cursorRectangle.y
                            else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                                flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
                        }
                    }
                }
            }

            Rectangle {
                visible: hints.visible
                Layout.fillWidth: true
                implicitHeight: 1
                color: editor.faded(Skin.outline, 0.4)
            }

            // The hint strip: one line of help and the insertable choices.
            Item {
                id: hints
                objectName: "strudel.hints"
                visible: !editor.positioned || editor.height >= 222
                Layout.fillWidth: true
                implicitHeight: hintColumn.implicitHeight + 14
                // The panel colour with the frame's rounded bottom corners.
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Skin.panel
                    Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 10; color: Skin.panel }
                }
                ColumnLayout {
                    id: hintColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 10; rightMargin: 10; topMargin: 7 }
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 5
                        Symbol {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            name: "chevron.left.forwardslash.chevron.right"
                            color: Skin.muted
                            size: 13
                        }
                        Label {
                            objectName: "strudel.hint"
                            Layout.fillWidth: true
                            text: control.hint
                            font: Fonts.font("system", "regular", 12)
                            color: Skin.muted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    // The chips stay while the row leaves, so it fades out with what it showed.
                    Flickable {
                        id: chips
                        objectName: "strudel.choices"
                        readonly property bool has: control.options.length > 0
                        property var shown: []
                        Component.onCompleted: shown = control.options
                        Connections {
                            target: control
                            function onGuideChanged() { if (chips.has) chips.shown = control.options }
                        }
                        Layout.fillWidth: true
                        implicitHeight: chipRow.implicitHeight
                        visible: opacity > 0
                        contentWidth: chipRow.implicitWidth
                        contentHeight: chipRow.implicitHeight
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        opacity: 0
                        transform: reveal.shift
                        readonly property string showing: "shown"
                        states: State {
                            name: chips.showing
                            when: chips.has
                            PropertyChanges { target: chips; opacity: 1 }
                            PropertyChanges { target: reveal.shift; y: 0 }
                        }
                        transitions: [reveal.enter, reveal.exit]
                        Row {
                            id: chipRow
                            spacing: 6
                            Repeater {
                                model: chips.shown
                                StudioPress3 {
                                    id: chip
                                    required property var modelData
                                    objectName: "strudel.completion." + modelData.label
                                    leftPadding: 10
                                    rightPadding: 10
                                    implicitWidth: Math.max(38, chipLabel.implicitWidth + leftPadding + rightPadding)
                                    implicitHeight: Math.max(30, chipLabel.implicitHeight)
                                    Accessible.name: modelData.label
                                    ToolTip.text: modelData.insert
                                    ToolTip.visible: hovered
                                    onClicked: control.apply(modelData)
                                    background: Rectangle { radius: 7; color: Skin.surface }
                                    contentItem: Text {
                                        id: chipLabel
                                        text: chip.modelData.label
                                        font: Fonts.font("monospaced", "semibold", 13)
                                        color: Skin.accent
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                            }
                        }
                    }
                    Reveal3 {
                        id: reveal
                        x: 0
                        y: 3
                        shift.y: 3
                        enter.from: ""
                        enter.to: "shown"
                        exit.from: "shown"
                        exit.to: ""
                    }
                }
            }
        }

        // A faint inner border over everything, in the frame's shape.
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 10
            border.width: 1
            border.color: editor.faded(Skin.outline, 0.55)
            Accessible.ignored: true
        }
    }
}
