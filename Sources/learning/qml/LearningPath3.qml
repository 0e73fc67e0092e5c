import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Learning

// The learning centre as the studio's learning card: the index of lessons with the progress, a lesson
// page, the duet page, and the dialog that guards unsaved work. Built by the card with the studio's `view`
// (closing, ear practice and opening a piece go through it); without one it dismisses itself.
Rectangle {
    id: root
    objectName: "LearningPath3"
    property var view: null
    property var desk: null
    property string device: ""
    property int relatedTab: 0
    property int relatedInstrument: -1
    property bool firstDuet: false
    // Standalone, "Close" hides the view and says so.
    signal dismissed()

    readonly property LearningPathModel3 model: model
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property bool hasClose: !!view
    readonly property bool hasEarPractice: !!view && view.earPracticeOffered === true
    readonly property bool hasOpenPiece: !!view
    readonly property int phase: view && view.phase !== undefined ? view.phase : 0
    // What the lesson page reads its phase from.
    readonly property QtObject phaseSource: QtObject { readonly property int phase: root.phase }
    // The size the centre asks for; a minimum only where no host bounds it.
    readonly property size minimumSize: hasClose ? Qt.size(0, 0) : Qt.size(570, 470)
    function t(zh, en) { return english ? en : zh }
    function openPiece(text) { if (root.view) root.view.openLearningPiece(text) }
    onEnglishChanged: root.model.refresh()

    implicitWidth: 820
    implicitHeight: 640
    Layout.minimumWidth: minimumSize.width
    Layout.minimumHeight: minimumSize.height
    color: Skin.base

    LearningPathModel3 {
        id: model
        device: root.device
        relatedTab: root.relatedTab
        relatedInstrument: root.relatedInstrument
        Component.onCompleted: firstDuet = root.firstDuet
        onCloseRequested: {
            if (root.hasClose) {
                root.view.closeSheet()
            } else {
                root.visible = false
                root.dismissed()
            }
        }
    }

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: root.visible && !unsaved.visible
        onActivated: root.model.leave(LearningPathModel3.Studio)
    }

    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        enabled: !root.model.writing

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 34
            spacing: 8
            Pad {
                objectName: "learn.back"
                visible: root.model.page !== "index"
                h: 40
                text: root.t("课程", "Lessons")
                symbol: "chevron.left"
                onClicked: root.model.leave(LearningPathModel3.Index)
            }
            Symbol {
                visible: root.model.page === "index"
                name: "book.fill"
                color: root.ink
            }
            Label {
                objectName: "learn.heading"
                visible: root.model.page === "index"
                text: root.t("学习中心", "Learning center")
                color: root.ink
                font.bold: true
                font.pixelSize: 17
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "learn.count"
                visible: root.model.page !== "duet"
                text: root.model.count + " / 16"
                color: root.ink
                font.family: "monospace"
                Accessible.role: Accessible.StaticText
                Accessible.name: root.english ? root.model.count + " lessons completed" : "已完成 " + root.model.count + " 课"
            }
            Pad {
                objectName: "learn.close"
                h: 40
                text: root.t("关闭", "Close")
                onClicked: root.model.leave(LearningPathModel3.Studio)
            }
        }

        Label {
            objectName: "learn.saveError"
            visible: root.model.saveError !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.model.saveError
            color: Skin.accent
        }
        RowLayout {
            objectName: "learn.saving"
            visible: root.model.writing
            spacing: 8
            BusyIndicator { running: root.model.writing; implicitWidth: 24; implicitHeight: 24 }
            Label { text: root.t("保存中", "Saving"); color: root.ink }
        }
        ProgressBar {
            id: bar
            objectName: "learn.progress"
            visible: root.model.page !== "duet"
            Layout.fillWidth: true
            from: 0
            to: 16
            value: root.model.count
            Behavior on value { Motion3Number { kind: "selection" } }
            background: Rectangle { implicitHeight: 6; radius: 3; color: Skin.surface }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: Skin.accent
                }
            }
        }

        StudioLayers3 {
            id: layers
            Layout.fillWidth: true
            Layout.fillHeight: true
            kind: "navigation"
            key: root.model.pageKey
            // One page per key: every attempt gets a page of its own, with fresh view state.
            Repeater {
                model: [root.model.pageKey]
                delegate: Loader {
                    width: layers.width
                    height: layers.height
                    sourceComponent: root.model.page === "duet" ? duetPage : root.model.page === "lesson" ? lessonPage : indexPage
                }
            }
        }
    }

    Component {
        id: indexPage
        Flickable {
            id: scroller
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: rows
                width: scroller.width - 5
                spacing: 10

                Label {
                    objectName: "learn.indexTitle"
                    text: root.t("一起玩音乐", "Make music together")
                    color: root.ink
                    font.bold: true
                    font.pixelSize: 22
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Pad {
                        objectName: "learn.duet"
                        h: 46
                        on: true
                        text: root.t("小小二重奏", "A little duet")
                        symbol: "music.note.list"
                        onClicked: root.model.firstDuet = true
                    }
                    Pad {
                        objectName: "learn.ear"
                        visible: root.hasEarPractice
                        h: 46
                        text: root.t("练一句", "Ear practice")
                        symbol: "ear"
                        onClicked: root.view.earPracticeFromLearning()
                    }
                }
                PracticeShelf3 {
                    visible: root.hasOpenPiece
                    Layout.fillWidth: true
                    onOpenedProject: text => root.openPiece(text)
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.t("每次都从练习谱开始。同一台设备上的人共用学习进度和已保存的作品。",
                                 "Each lesson starts fresh. Progress and saved music are shared on this device.")
                    color: root.ink
                    font.pixelSize: 13
                }
                RowLayout {
                    objectName: "learn.allComplete"
                    visible: root.model.resume === ""
                    spacing: 6
                    Symbol { name: "checkmark.seal.fill"; color: Skin.accent }
                    Label {
                        text: root.t("课程全部完成。选一课再练一次吧。", "All lessons complete. Pick any lesson to revisit.")
                        color: Skin.accent
                        wrapMode: Text.WordWrap
                    }
                }
                Pad {
                    objectName: "learn.resume"
                    visible: root.model.resume !== ""
                    h: 40
                    on: true
                    symbol: "play.fill"
                    text: root.model.resumeText
                    onClicked: root.model.open(root.model.resume)
                }
                StudioPress3 {
                    objectName: "learn.related"
                    visible: root.model.relatedShown
                    implicitHeight: 36
                    text: root.model.relatedText
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    contentItem: Label {
                        text: root.model.relatedText
                        color: Skin.accent
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: root.model.open(root.model.related)
                }
                Repeater {
                    model: [1, 2, 3, 4]
                    delegate: ColumnLayout {
                        id: section
                        required property int modelData
                        readonly property var lessons: LessonCatalogue3.lessons.filter(l => l.stage === modelData)
                        Layout.fillWidth: true
                        spacing: 6
                        Label {
                            objectName: "learn.stage." + section.modelData
                            Layout.topMargin: 8
                            text: "0" + section.modelData + "   " + (section.lessons.length > 0 ? section.lessons[0].stageName : "")
                            color: Skin.accent
                            font.bold: true
                            font.pixelSize: 15
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: lessonRows.implicitHeight
                            color: Skin.panel
                            radius: Skin.radius
                            ColumnLayout {
                                id: lessonRows
                                width: parent.width
                                spacing: 0
                                Repeater {
                                    model: section.lessons
                                    delegate: ColumnLayout {
                                        id: entry
                                        required property var modelData
                                        required property int index
                                        readonly property bool complete: root.model.done.indexOf(modelData.id) >= 0
                                        Layout.fillWidth: true
                                        spacing: 0
                                        StudioPress3 {
                                            objectName: "learn." + entry.modelData.id
                                            Layout.fillWidth: true
                                            implicitHeight: 44
                                            text: entry.modelData.title
                                            Accessible.role: Accessible.Button
                                            Accessible.name: entry.modelData.title
                                            Accessible.description: entry.complete ? root.t("已完成", "Complete") : root.t("待练习", "To practice")
                                            contentItem: RowLayout {
                                                spacing: 12
                                                Item { implicitWidth: 0 }
                                                Symbol {
                                                    name: entry.complete ? "checkmark.circle.fill" : "circle"
                                                    color: entry.complete ? Skin.accent : root.ink
                                                    opacity: entry.complete ? 1 : 0.65
                                                }
                                                Label {
                                                    Layout.fillWidth: true
                                                    text: entry.modelData.title
                                                    color: root.ink
                                                    elide: Text.ElideRight
                                                }
                                                Symbol { name: "chevron.right"; color: root.ink; opacity: 0.7 }
                                                Item { implicitWidth: 0 }
                                            }
                                            onClicked: root.model.open(entry.modelData.id)
                                        }
                                        Rectangle {
                                            visible: entry.index < section.lessons.length - 1
                                            Layout.fillWidth: true
                                            Layout.leftMargin: 38
                                            implicitHeight: 1
                                            color: Skin.outline
                                            opacity: 0.4
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
    }

    Component {
        id: lessonPage
        LessonExercise3 {
            exercise: root.model.exercise
            view: root.phaseSource
            onRetry: root.model.leave(LearningPathModel3.Retry)
            onAdvance: root.model.leave(LearningPathModel3.Next)
        }
    }

    Component {
        id: duetPage
        DuetView3 {
            session: root.model.duet
            device: root.device
            protection: root.model.protection
            open: root.hasOpenPiece ? root.openPiece : null
            phase: root.phase
        }
    }

    Dialog {
        id: unsaved
        objectName: "learn.unsaved"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        visible: root.model.confirmExit
        closePolicy: Popup.CloseOnEscape
        title: root.t("这一版还没保存。", "This version is unsaved.")
        onRejected: root.model.keepPlaying()
        padding: 16
        background: Rectangle {
            color: Skin.panel
            radius: 12
            border.color: Skin.outline
        }
        header: Label {
            padding: 16
            bottomPadding: 0
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            font.bold: true
            text: unsaved.title
            color: root.ink
        }
        footer: RowLayout {
            spacing: 8
            Item { implicitWidth: 8 }
            Pad {
                objectName: "learn.unsaved.save"
                h: 44
                on: true
                text: root.t("保存一份", "Save a copy")
                onClicked: root.model.saveThenLeave()
            }
            Pad {
                objectName: "learn.unsaved.keep"
                h: 44
                text: root.t("继续练习", "Keep playing")
                onClicked: root.model.keepPlaying()
            }
            Pad {
                objectName: "learn.unsaved.discard"
                h: 44
                text: root.t("放弃修改", "Discard changes")
                onClicked: root.model.discard()
            }
            Item { implicitWidth: 8; implicitHeight: 60 }
        }
    }
}
