import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

// One lesson at work over a LessonExercise3 model (`exercise`): the header, the actions row, the error
// and status lines, the lesson's own tool, the keep block, and the completion bar. `view` is the
// learning centre's (its `phase` reaches the comparison tool).
ColumnLayout {
    id: root
    objectName: "LessonExercise3"
    property QtObject exercise: null
    property var view: null
    signal retry()
    signal advance()

    readonly property bool english: StudioLanguage.english
    readonly property string lesson: exercise ? exercise.lesson : ""
    readonly property QtObject d: exercise ? exercise.desk : null
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    function t(zh, en) { return english ? en : zh }
    onEnglishChanged: if (exercise) exercise.refresh()
    // The window's phase as the centre hands it over: going to the background stops all sound.
    readonly property int phase: view && view.phase !== undefined ? view.phase : 0
    onPhaseChanged: if (exercise) exercise.setPhase(phase)
    Component.onDestruction: if (exercise) exercise.leave()

    spacing: 12

    // Ctrl+Z and the Edit menu reach the lesson desk; nothing is published while the page does not own
    // the history (the listen lesson, an open sheet, a modal desk).
    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: root.exercise && root.exercise.ownsHistory ? root.exercise.commands : null
        scene: true
    }

    Flickable {
        id: scroller
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Once the lesson passes, the panel that comes in under the column takes its room; the keep block,
        // the person's next step, is scrolled into sight rather than left under it.
        readonly property bool keepInSight: passedPanel.on
        function revealKeep() {
            if (!keepInSight || !keepBlock.visible) return
            const top = keepBlock.y
            const bottom = top + keepBlock.height
            if (bottom > contentY + height) contentY = Math.max(0, Math.min(bottom - height, contentHeight - height))
            else if (top < contentY) contentY = Math.max(0, top)
        }
        onKeepInSightChanged: Qt.callLater(revealKeep)
        onHeightChanged: Qt.callLater(revealKeep)
        onContentHeightChanged: Qt.callLater(revealKeep)

        ColumnLayout {
            id: rows
            width: scroller.width - 4
            spacing: 12

            Label {
                objectName: "learn.stage"
                text: root.exercise ? root.exercise.stageLine : ""
                color: Skin.accent
                font.bold: true
                font.pixelSize: 13
            }
            Label {
                objectName: "learn.title"
                Layout.fillWidth: true
                text: root.exercise ? root.exercise.title : ""
                color: root.ink
                font.bold: true
                font.pixelSize: 20
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: root.exercise && root.exercise.feedback !== "" ? "learn.placement" : "learn.goal"
                Layout.fillWidth: true
                text: root.exercise ? (root.exercise.feedback !== "" ? root.exercise.feedback : root.exercise.goal) : ""
                color: root.exercise && root.exercise.feedback !== "" ? Skin.accent : root.ink
                wrapMode: Text.WordWrap
                font.pixelSize: 14
            }
            RowLayout {
                id: hintRow
                objectName: "learn.hintText"
                Layout.fillWidth: true
                readonly property bool on: root.exercise ? root.exercise.hintShown : false
                readonly property string showing: "shown"
                // Stays while it fades out, so the text leaves with the transition.
                visible: on || opacity > 0
                opacity: 0
                transform: hintReveal.shift
                states: State {
                    name: hintRow.showing
                    when: hintRow.on
                    PropertyChanges { target: hintRow; opacity: 1 }
                    PropertyChanges { target: hintReveal.shift; y: 0 }
                }
                transitions: [hintReveal.enter, hintReveal.exit]
                Reveal3 {
                    id: hintReveal
                    objectName: "learn.hintReveal"
                    x: 0
                    y: -4
                    shift.y: -4
                    enter.from: ""
                    enter.to: "shown"
                    exit.from: "shown"
                    exit.to: ""
                }
                spacing: 6
                Symbol { name: "lightbulb"; color: Skin.accent }
                Label {
                    Layout.fillWidth: true
                    text: root.exercise ? root.exercise.hintText : ""
                    color: Skin.accent
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                }
            }

            RowLayout {
                id: actions
                Layout.fillWidth: true
                spacing: 8
                // What the buttons take, so the position shows only where it fits beside them.
                readonly property real buttons: playButton.implicitWidth
                    + (originalButton.visible ? originalButton.implicitWidth + spacing : 0)
                    + (undoButton.visible ? undoButton.implicitWidth + spacing : 0)
                    + (redoButton.visible ? redoButton.implicitWidth + spacing : 0)
                Pad {
                    id: playButton
                    objectName: "learn.play"
                    h: 40
                    on: true
                    readonly property bool running: root.exercise ? root.exercise.dRunning : false
                    text: running ? root.t("停止", "Stop") : root.t("播放", "Play")
                    symbol: running ? "stop.fill" : "play.fill"
                    onClicked: root.exercise.play()
                }
                Pad {
                    id: originalButton
                    objectName: "learn.original"
                    h: 40
                    visible: root.exercise ? root.exercise.originalShown : false
                    readonly property bool running: root.exercise ? root.exercise.beforeRunning : false
                    text: running ? root.t("停止原版", "Stop original") : root.t("听原版", "Original")
                    symbol: running ? "stop.fill" : "ear"
                    onClicked: root.exercise.original()
                }
                ProgressBar {
                    objectName: "learn.progress"
                    visible: root.exercise ? root.exercise.progress !== undefined : false
                    Layout.preferredWidth: 72
                    from: 0
                    to: 1
                    value: root.exercise && root.exercise.progress !== undefined ? root.exercise.progress : 0
                }
                Label {
                    objectName: "learn.position"
                    visible: (root.exercise ? root.exercise.progress === undefined : false)
                             && rows.width >= actions.buttons + actions.spacing + implicitWidth
                    text: root.exercise ? root.exercise.position : ""
                    font.family: "monospace"
                    color: root.ink
                    wrapMode: Text.NoWrap
                }
                Item { Layout.fillWidth: true }
                Pad {
                    id: undoButton
                    objectName: "learn.undo"
                    h: 40
                    visible: root.lesson !== "listen"
                    enabled: root.exercise ? root.exercise.canUndo : false
                    text: root.exercise ? root.exercise.undoLabel : ""
                    symbol: "arrow.uturn.backward"
                    Accessible.name: root.exercise ? root.exercise.undoTitle : ""
                    onClicked: root.exercise.step(false)
                }
                Pad {
                    id: redoButton
                    objectName: "learn.redo"
                    h: 40
                    visible: root.lesson !== "listen" && (root.exercise ? root.exercise.canRedo : false)
                    symbol: "arrow.uturn.forward"
                    Accessible.name: root.exercise ? root.exercise.redoTitle : ""
                    onClicked: root.exercise.step(true)
                }
            }

            Label {
                objectName: "learn.error"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.exercise ? root.exercise.errorLine : ""
                color: Skin.accent
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "learn.status"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.exercise ? root.exercise.statusLine : ""
                color: Skin.accent
                wrapMode: Text.WordWrap
                font.pixelSize: 13
            }

            LessonTools3 {
                Layout.fillWidth: true
                exercise: root.exercise
                view: root.view
            }

            KeepPractice3 {
                id: keepBlock
                Layout.fillWidth: true
                desk: root.d
                title: root.exercise ? root.exercise.title : ""
                protection: root.exercise ? root.exercise.protection : null
                onSaved: root.exercise.kept()
            }
            Label {
                objectName: "learn.why"
                Layout.fillWidth: true
                visible: root.exercise ? root.exercise.whyShown : false
                text: root.exercise ? root.exercise.why : ""
                color: root.ink
                wrapMode: Text.WordWrap
                font.pixelSize: 13
            }
        }
    }

    Rectangle {
        id: divider
        Layout.fillWidth: true
        implicitHeight: 1
        color: Skin.outline
    }
    // The passed panel: the why line over where this lives in the studio, or only the path when the
    // page is too short to give it half of what it shares with the lesson column.
    Item {
        id: passedPanel
        objectName: "learn.passed"
        Layout.fillWidth: true
        readonly property bool on: root.exercise ? root.exercise.passed : false
        // The completion bar's 42 and the divider's 1 are fixed, so the choice never feeds back into itself.
        readonly property real available: (root.height - 42 - 1 - 2 * root.spacing) / 2
        readonly property bool full: passedFull.implicitHeight <= available
        readonly property string showing: "shown"
        visible: on
        implicitHeight: full ? passedFull.implicitHeight : passedShort.implicitHeight
        opacity: 0
        transform: passedReveal.shift
        states: State {
            name: passedPanel.showing
            when: passedPanel.on
            PropertyChanges { target: passedPanel; opacity: 1 }
            PropertyChanges { target: passedReveal.shift; y: 0 }
        }
        transitions: [passedReveal.enter, passedReveal.exit]
        Reveal3 {
            id: passedReveal
            objectName: "learn.passedReveal"
            x: 0
            y: 6
            shift.y: 6
            enter.from: ""
            enter.to: "shown"
            exit.from: "shown"
            exit.to: ""
        }

        // Placed by hand rather than by a layout: a hidden layout reports no height, and the choice
        // between the two forms is made from this height whether or not the full form shows.
        Item {
            id: passedFull
            objectName: "learn.passed.full"
            width: parent.width
            visible: passedPanel.full
            implicitHeight: studioLabel.y + studioLabel.implicitHeight
            Symbol {
                id: passedMark
                name: "checkmark.circle.fill"
                color: Skin.accent
                // Centred on the first line of the why text.
                y: Math.max(0, (Math.min(whyLabel.implicitHeight, 2 * whyLabel.font.pixelSize) - height) / 2)
            }
            Label {
                id: whyLabel
                objectName: "learn.passed.why"
                x: passedMark.width + 6
                width: parent.width - x
                text: root.exercise ? root.exercise.why : ""
                color: root.ink
                wrapMode: Text.WordWrap
                font.pixelSize: 13
            }
            Label {
                id: studioLabel
                objectName: "learn.passed.studio"
                y: Math.max(passedMark.height, whyLabel.implicitHeight) + 4
                width: parent.width
                text: root.exercise ? root.exercise.studioLine : ""
                color: Skin.accent
                font.bold: true
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
        }
        Label {
            id: passedShort
            objectName: "learn.passed.path"
            width: parent.width
            visible: !passedPanel.full
            text: root.exercise ? root.exercise.studioPath : ""
            color: Skin.accent
            font.bold: true
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }

    RowLayout {
        id: completion
        Layout.fillWidth: true
        Layout.minimumHeight: 42
        Pad {
            objectName: "learn.restart"
            h: 40
            text: root.t("重来", "Restart")
            symbol: "arrow.counterclockwise"
            onClicked: root.retry()
        }
        Item { Layout.fillWidth: true }
        Reveal3 {
            id: nextReveal
            objectName: "learn.nextReveal"
            x: 6
            y: 0
            shift.x: 6
            enter.from: ""
            enter.to: "shown"
            exit.from: "shown"
            exit.to: ""
        }
        Pad {
            id: next
            objectName: "learn.next"
            h: 40
            on: true
            readonly property bool shownNow: root.exercise ? root.exercise.passed : false
            readonly property string showing: "shown"
            visible: shownNow
            opacity: 0
            transform: nextReveal.shift
            states: State {
                name: next.showing
                when: next.shownNow
                PropertyChanges { target: next; opacity: 1 }
                PropertyChanges { target: nextReveal.shift; x: 0 }
            }
            transitions: [nextReveal.enter, nextReveal.exit]
            text: root.exercise ? root.exercise.nextLabel : ""
            symbol: "checkmark"
            onClicked: root.advance()
        }
        Pad {
            objectName: "learn.hint"
            h: 40
            visible: root.exercise ? !root.exercise.passed : false
            text: root.exercise && root.exercise.hint ? root.t("收起提示", "Hide hint") : root.t("给我提示", "Show hint")
            symbol: "lightbulb"
            onClicked: root.exercise.hint = !root.exercise.hint
        }
    }

    // The lesson's panel sheet: refuses Escape and outside clicks while the phrase recorder works.
    Popup {
        id: sheet
        objectName: "learn.sheet"
        parent: Overlay.overlay
        modal: true
        visible: root.exercise ? root.exercise.panel : false
        readonly property bool busy: content.item && content.item.busy === true
        closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (root.exercise) root.exercise.panel = false
        width: parent ? Math.max(620, Math.min(900, parent.width)) : 900
        height: parent ? Math.max(490, Math.min(600, parent.height)) : 600
        anchors.centerIn: parent
        background: Rectangle { color: Skin.base; radius: Skin.radius }
        contentItem: ColumnLayout {
            spacing: 8
            Pad {
                objectName: "learn.sheet.close"
                visible: root.lesson === "strudel"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignRight
                text: root.t("关闭", "Close")
                onClicked: root.exercise.panel = false
            }
            Loader {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                active: sheet.visible
                sourceComponent: {
                    switch (root.lesson) {
                    case "record": return recordSheet
                    case "pedals": return pedalsSheet
                    case "compare": return compareSheet
                    case "strudel": return strudelSheet
                    }
                    return null
                }
            }
        }
    }
    Component {
        id: recordSheet
        RegisteredView3 {
            id: recorder
            readonly property bool busy: item ? item.busy === true : false
            name: "PhrasePanel3"
            properties: ({ desk: root.d })
            Connections {
                target: recorder.item
                ignoreUnknownSignals: true
                function onDismissed() { root.exercise.panel = false }
            }
        }
    }
    Component {
        id: pedalsSheet
        RegisteredView3 {
            name: "RigSheet3"
            properties: ({ desk: root.d, close: function() { root.exercise.panel = false } })
        }
    }
    Component {
        id: compareSheet
        RegisteredView3 {
            id: comparison
            name: "RigCompare3"
            properties: ({ desk: root.d, view: root.view })
            // Its Close and a kept version both leave the sheet.
            Connections {
                target: comparison.item
                ignoreUnknownSignals: true
                function onDismissed() { root.exercise.panel = false }
            }
        }
    }
    Component {
        id: strudelSheet
        RegisteredView3 {
            id: workspace
            name: "StrudelPanel3"
            // The view is made once, with the pattern as it is at opening (a value set on completion would
            // come after that); the workspace's edits flow back into the pattern, not the other way.
            properties: ({ desk: root.d, text: root.exercise ? root.exercise.pattern : "" })
            Connections {
                target: workspace.item ? workspace.item.panel : null
                ignoreUnknownSignals: true
                function onCodeChanged() { root.exercise.pattern = workspace.item.panel.code }
            }
            // A written pattern leaves the workspace: back on the page, the lesson shows what it earned.
            Connections {
                target: workspace.item
                ignoreUnknownSignals: true
                function onDismissed() { root.exercise.panel = false }
            }
        }
    }
}
