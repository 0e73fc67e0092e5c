import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Companion

// The app mixer: the desk's notice, the favourite and playing applications with their controls, and the
// routing bar while a run is under way. It polls for playing applications while it is on screen.
Item {
    id: root

    property QtObject session

    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property bool english: StudioLanguage.english
    readonly property real inset: standalone ? 22 : 16

    objectName: "appMixerPanel"
    implicitWidth: 880
    implicitHeight: 400

    AppMixerView3 {
        id: mixer
        objectName: "appMixerView"
        session: root.session
        standalone: root.standalone
        reduced: ReduceMotion3.reduced
    }

    // On screen: shown, in a window that is itself shown; a hidden or minimised window polls for nothing.
    readonly property bool onScreen: visible && Window.window !== null && Window.visibility !== Window.Hidden
                                     && Window.visibility !== Window.Minimized
    Component.onCompleted: mixer.shown(root.onScreen)
    Component.onDestruction: mixer.shown(false)
    onOnScreenChanged: mixer.shown(root.onScreen)

    // The row of a newly opened rack comes to the middle of the list, along the scroll's own curve. The
    // middle is measured on every frame: a rack closing meanwhile moves the rows below it.
    property Item scrollEntry: null
    property real scrollFrom: 0
    property real scrollProgress: 0
    function centred(entry) {
        const middle = entry.y + entry.height / 2 - list.height / 2
        return Math.max(0, Math.min(middle, list.contentHeight - list.height))
    }
    onScrollProgressChanged: {
        if (!scrollEntry) return
        list.contentY = scrollFrom + (centred(scrollEntry) - scrollFrom) * mixer.scrollCurve(scrollProgress)
    }
    NumberAnimation {
        id: scrollMotion
        target: root
        property: "scrollProgress"
        from: 0
        to: 1
        duration: 500
    }
    Connections {
        target: mixer
        function onScrollTo(rowID, animated) {
            for (let i = 0; i < rowsRepeater.count; ++i) {
                const entry = rowsRepeater.itemAt(i)
                if (!entry || entry.scrollID !== rowID) continue
                scrollMotion.stop()
                root.scrollEntry = entry
                root.scrollFrom = list.contentY
                if (animated) {
                    root.scrollProgress = 0
                    scrollMotion.start()
                } else {
                    list.contentY = root.centred(entry)
                }
                return
            }
        }
    }

    StudioFileDialog3 {
        id: picker
        objectName: "favoritePicker"
        title: root.english ? "Add favorite" : "添加收藏"
        nameFilters: [root.english ? "Applications (*.desktop)" : "应用 (*.desktop)"]
        currentFolder: mixer.applicationsFolder !== "" ? mixer.applicationsFolder : FilePanelLook3.startFolder()
        onAccepted: mixer.imported(decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The desk's notice.
        Text {
            objectName: "appMixerNotice"
            Layout.fillWidth: true
            Layout.leftMargin: root.inset
            Layout.rightMargin: root.inset
            Layout.topMargin: visible ? 8 : 0
            visible: mixer.notice !== ""
            text: mixer.notice
            wrapMode: Text.Wrap
            font: AudioKit3.callout
            color: root.Skin.accent
        }

        // Column titles.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root.inset + 12 + 30 + 12
            Layout.rightMargin: root.inset + 12
            Layout.topMargin: 10
            visible: mixer.mainArea === "list"
            spacing: 12
            // The titles stay while the window is resized and only their widths follow it: titles made
            // anew on a resize were left where the layout had not placed them, one over the other. Fixed
            // columns keep their widths as the rows' do; the volume's gives way.
            Repeater {
                model: [
                    {zh: "应用", en: "Application", column: "name"},
                    {zh: "音量", en: "Volume", column: "volume"},
                    {zh: "输出设备", en: "Output device", column: "output"},
                    {zh: "效果", en: "FX", column: "effects"}
                ]
                delegate: Text {
                    required property var modelData
                    readonly property real w: modelData.column === "name" ? mixer.nameWidth(root.width)
                                            : modelData.column === "output" ? mixer.outputWidth(root.width) + 12 + mixer.actionWidth(root.width)
                                            : modelData.column === "effects" ? 30 : -1
                    Layout.preferredWidth: w > 0 ? w : -1
                    Layout.minimumWidth: w > 0 ? w : 0
                    Layout.fillWidth: w < 0
                    elide: Text.ElideRight
                    text: root.english ? modelData.en : modelData.zh
                    font: AudioKit3.caption
                    color: AudioKit3.muted(root.Skin)
                }
            }
        }

        // The main area.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "appMixerUnsupported"
                anchors.centerIn: parent
                visible: mixer.mainArea === "unsupported"
                text: root.english ? "App mixer requires PipeWire 0.3.64 or later." : "应用混音需要 PipeWire 0.3.64 或更高版本。"
                font: AudioKit3.body
                color: AudioKit3.muted(root.Skin)
            }

            AudioWelcome3 {
                objectName: "appMixerWelcome"
                anchors.centerIn: parent
                visible: mixer.mainArea === "scanning" || mixer.mainArea === "welcome"
                listening: mixer.mainArea === "scanning"
                RowLayout {
                    spacing: 10
                    BusyIndicator {
                        visible: mixer.mainArea === "scanning"
                        running: visible
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    Text {
                        visible: mixer.mainArea === "welcome"
                        text: root.english ? "No apps playing" : "还没有应用在播放"
                        font: AudioKit3.calloutBold
                        color: AudioKit3.ink(root.Skin)
                    }
                    AudioAction3 {
                        objectName: "welcomeAddFavorite"
                        visible: mixer.mainArea === "welcome"
                        text: root.english ? "Add favorite" : "添加收藏"
                        onClicked: picker.open()
                    }
                    AudioAction3 {
                        objectName: "welcomeRefresh"
                        visible: mixer.mainArea === "welcome"
                        text: root.english ? "Refresh" : "刷新"
                        onClicked: mixer.refresh()
                    }
                }
            }

            AudioScroll3 {
                id: list
                objectName: "appMixerList"
                anchors.fill: parent
                visible: mixer.mainArea === "list"
                contentWidth: width
                contentHeight: rowsColumn.implicitHeight
                Column {
                    id: rowsColumn
                    width: list.width
                    Repeater {
                        id: rowsRepeater
                        model: mixer.ids
                        delegate: Item {
                            id: entry
                            required property string modelData
                            // Read again on every change; the delegate itself stays while its id is listed.
                            readonly property var row: mixer.revision >= 0 ? mixer.row(modelData) : ({})
                            readonly property string scrollID: row.scrollID || ""
                            readonly property color rowColor: root.standalone ? Skin.audioColor3(row.colorKey || "")
                                                                              : Skin.track(row.slot || 0)
                            width: rowsColumn.width
                            height: entryColumn.implicitHeight

                            // The open row, rack included, on the surface colour.
                            Rectangle {
                                anchors.fill: parent
                                visible: entry.row.opened === true
                                color: Qt.rgba(root.Skin.surface.r, root.Skin.surface.g, root.Skin.surface.b,
                                               root.standalone ? 0.21 : 0.4)
                            }
                            // The selection mark on the leading edge: level with the main line in the
                            // companion's window, in the middle of the row embedded.
                            Rectangle {
                                objectName: "selectionMark." + entry.modelData
                                visible: entry.row.selected === true
                                z: 1
                                x: 0
                                width: 3
                                height: root.standalone ? 32 : 26
                                radius: 1.5
                                y: root.standalone ? 20 + (entry.row.divider ? 1 : 0) : (entry.height - height) / 2
                                color: entry.rowColor
                            }

                            Column {
                            id: entryColumn
                            width: parent.width
                            Rectangle {
                                visible: entry.row.divider
                                x: root.standalone ? 98 : 16
                                width: parent.width - x - 16
                                height: 1
                                color: AudioKit3.inkAt(root.Skin, 0.08)
                            }
                            AppMixRow3 {
                                width: parent.width
                                height: implicitHeight
                                row: entry.row
                                view: mixer
                                nameWidth: mixer.nameWidth(root.width)
                                outputWidth: mixer.outputWidth(root.width)
                                actionWidth: mixer.actionWidth(root.width)
                            }
                            // The rack slides in from just above and fades, and stays while it fades out.
                            Item {
                                id: rackHolder
                                readonly property bool on: entry.row.opened === true
                                readonly property string showing: "shown"
                                width: parent.width
                                height: rackLoader.item ? rackLoader.item.implicitHeight : 0
                                visible: rackLoader.active
                                opacity: 0
                                transform: rackReveal.shift
                                states: State {
                                    name: rackHolder.showing
                                    when: rackHolder.on
                                    PropertyChanges { target: rackHolder; opacity: 1 }
                                    PropertyChanges { target: rackReveal.shift; y: 0 }
                                }
                                transitions: [rackReveal.enter, rackReveal.exit]
                                Reveal3 {
                                    id: rackReveal
                                    x: 0
                                    y: -4
                                    shift.y: -4
                                    enter.from: ""
                                    enter.to: "shown"
                                    exit.from: "shown"
                                    exit.to: ""
                                }
                                Loader {
                                    id: rackLoader
                                    objectName: "rackLoader." + entry.modelData
                                    width: parent.width
                                    active: rackHolder.on || rackHolder.opacity > 0
                                    enabled: entry.row.transitioning !== true
                                    AudioWindowKey3.enabled: enabled
                                    sourceComponent: PlaybackRackPanel3 {
                                        width: rackLoader.width
                                        session: root.session
                                        appID: entry.modelData
                                    }
                                }
                            }
                            }
                        }
                    }
                }
            }
        }

        // The footer.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: root.inset
            Layout.rightMargin: root.inset
            Layout.preferredHeight: 44
            visible: mixer.mainArea === "list"
            spacing: 10
            AudioAction3 {
                objectName: "addFavorite"
                text: root.english ? "Add favorite" : "添加收藏"
                onClicked: picker.open()
            }
            Symbol {
                visible: mixer.footerWarning
                name: "headphones"
                color: root.Skin.accent
            }
            Text {
                objectName: "appMixerFooter"
                Layout.fillWidth: true
                text: mixer.footerText
                elide: Text.ElideRight
                font: AudioKit3.caption
                color: mixer.footerWarning ? root.Skin.accent : AudioKit3.muted(root.Skin)
            }
        }

        // The routing bar, while a run is under way.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 40 : 0
            visible: mixer.routingStatus !== ""
            color: AudioKit3.inkAt(root.Skin, 0.05)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: root.inset
                anchors.rightMargin: root.inset
                Symbol { name: "waveform"; color: root.Skin.accent }
                Text {
                    objectName: "routingStatus"
                    Layout.fillWidth: true
                    text: mixer.routingStatus
                    font: AudioKit3.callout
                    color: AudioKit3.ink(root.Skin)
                }
                AudioAction3 {
                    objectName: "stopCapture"
                    text: root.english ? "Stop capture" : "停止采集"
                    enabled: mixer.stopEnabled
                    onClicked: mixer.stopCapture()
                }
            }
        }
    }
}
