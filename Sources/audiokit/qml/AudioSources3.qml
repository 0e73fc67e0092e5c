import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// The sheet that adds a source to a bus of the routing patch: the interfaces (each opens its
// input-channel sheet), the whole-system audio and the running apps, in one searchable list. The host
// gives the session, the workspace whose `busID` is the destination (read and written back) and
// `dismiss`, which closes the sheet.
FocusScope {
    id: picker

    property QtObject session
    property QtObject workspace
    property var dismiss: null
    // The interface whose channel sheet is open; null when none.
    property var chosenPort: null
    readonly property alias sources: list3
    readonly property bool english: StudioLanguage.english
    readonly property color muted: AudioKit3.muted(Skin)
    readonly property color ink: AudioKit3.ink(Skin)

    function t(zh, en) { return english ? en : zh }
    function close() { if (typeof dismiss === "function") dismiss() }

    objectName: "audioSources"
    implicitWidth: 390
    implicitHeight: 385
    width: 390
    height: 385
    focus: true
    Keys.onEscapePressed: event => { event.accepted = true; picker.close() }
    // Opened on its search: the keys go there at once, so typing finds and Escape closes at the first press.
    function takeKeys() { if (visible) search.forceActiveFocus() }
    // The search lives while the sheet is open: each opening starts on an empty one, so new typing is
    // never added to the last search.
    onVisibleChanged: {
        if (visible) search.clear()
        takeKeys()
    }
    Component.onCompleted: takeKeys()

    AudioSourcesModel3 {
        id: list3
        session: picker.session
        destination: picker.workspace && picker.workspace.busID !== undefined ? picker.workspace.busID : ""
        query: search.text
    }

    AudioSheetFill3 { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            // The title gives way (elided) before the bus chooser, which keeps its whole width.
            Text {
                objectName: "sourcesTitle"
                Layout.fillWidth: true
                text: picker.t("添加音源", "Add source")
                elide: Text.ElideRight
                font: Fonts.font("system", "bold", 15)
                color: picker.ink
            }
            AudioBusPicker3 {
                objectName: "sourcesBus"
                visible: list3.buses.length >= 2
                Layout.minimumWidth: implicitWidth
                buses: list3.buses
                current: list3.bus
                label: picker.t("接到", "To")
                onChosen: id => { if (picker.workspace) picker.workspace.busID = id }
            }
            AudioTool3 {
                objectName: "sourcesClose"
                icon: "xmark"
                title: picker.t("关闭", "Close")
                onAction: picker.close()
            }
        }

        TextField {
            id: search
            objectName: "sourcesSearch"
            Layout.fillWidth: true
            focus: true
            placeholderText: picker.t("查找设备或应用", "Find a device or app")
            Keys.onEscapePressed: event => { event.accepted = true; picker.close() }
        }

        AudioScroll3 {
            id: scroll
            objectName: "sourcesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            ScrollBar.vertical: ScrollBar { policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

            Column {
                id: rows
                width: scroll.width - 6
                spacing: 8

                Repeater {
                    model: list3.interfaces
                    delegate: SourceRow {
                        required property var modelData
                        objectName: "interface." + modelData.id
                        enabled: modelData.enabled
                        symbol: "hifispeaker.2"
                        text: modelData.description
                        oneLine: true
                        trailing: "chevron.right"
                        verticalPadding: 3
                        onClicked: picker.chosenPort = modelData
                    }
                }
                SourceRow {
                    objectName: "systemAudio"
                    visible: list3.systemShown
                    enabled: list3.systemEnabled
                    plainSymbol: "speaker.wave.2.fill"
                    text: picker.t("系统声音（包括通知和通话）", "System audio including notifications and calls")
                    verticalPadding: 5
                    onClicked: { list3.addSystem(); picker.close() }
                }
                Rectangle {
                    width: rows.width
                    height: 1
                    color: AudioKit3.inkAt(picker.Skin, 0.14)
                }
                Text {
                    objectName: "sourcesHint"
                    visible: list3.wholeSystem
                    width: rows.width
                    wrapMode: Text.Wrap
                    text: picker.t("移除系统声音后可添加单个应用。", "Remove system audio to add individual apps.")
                    color: picker.ink
                    font: AudioKit3.body
                }
                Text {
                    objectName: "noApps"
                    visible: !list3.wholeSystem && list3.apps.length === 0
                    text: picker.t("未找到应用", "No matching apps")
                    color: picker.muted
                    font: AudioKit3.body
                }
                Repeater {
                    model: list3.wholeSystem ? [] : list3.apps
                    delegate: SourceRow {
                        required property var modelData
                        objectName: "app." + modelData.id
                        symbol: "music.note"
                        app: modelData.id
                        text: modelData.name
                        trailing: "plus"
                        verticalPadding: 3
                        onClicked: { list3.addApp(modelData.id); picker.close() }
                    }
                }
            }
        }
    }

    // One row of the list: a glyph (or a plain symbol), the text and a trailing mark, hit anywhere.
    component SourceRow: AbstractButton {
        id: row
        property string symbol
        property string plainSymbol
        property string app
        property string trailing
        property bool oneLine: false
        width: rows.width
        padding: 0
        hoverEnabled: true
        opacity: enabled ? 1 : 0.4
        Accessible.name: text
        background: Rectangle {
            radius: 8
            color: AudioKit3.inkAt(row.Skin, row.enabled && row.hovered ? 0.07 : 0)
        }
        contentItem: RowLayout {
            AudioGlyph3 {
                visible: row.symbol !== ""
                symbol: row.symbol !== "" ? row.symbol : "music.note"
                app: row.app
                size: 24
                playing: false
                hasLevel: true
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Symbol {
                visible: row.plainSymbol !== ""
                name: row.plainSymbol !== "" ? row.plainSymbol : "speaker.wave.2.fill"
                color: picker.ink
                size: 16
            }
            Text {
                Layout.fillWidth: true
                text: row.text
                color: picker.ink
                font: AudioKit3.body
                wrapMode: row.oneLine ? Text.NoWrap : Text.Wrap
                elide: row.oneLine ? Text.ElideRight : Text.ElideNone
                maximumLineCount: row.oneLine ? 1 : 1000
            }
            Symbol {
                visible: row.trailing !== ""
                name: row.trailing !== "" ? row.trailing : "plus"
                color: picker.muted
                size: 13
            }
        }
    }

    // The chosen interface's channel sheet over the picker; Cancel returns here with the query kept.
    Popup {
        id: child
        objectName: "sourcesChild"
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: picker.chosenPort !== null
        background: Item {}
        focus: true
        contentItem: Loader {
            id: inputsLoader
            active: picker.chosenPort !== null
            onLoaded: item.forceActiveFocus()
            sourceComponent: AudioInputs3 {
                session: picker.session
                port: picker.chosenPort
                startBus: list3.bus
                apply: () => { picker.chosenPort = null; picker.close() }
                dismiss: () => { picker.chosenPort = null; search.forceActiveFocus() }
            }
        }
    }
}
