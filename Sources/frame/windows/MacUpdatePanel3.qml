// The update window's content: the installed version and the updater's state with its buttons, the
// offered release with its install action, and the update settings. Setting changes go through the
// panel's own history, which the Edit menu reaches while the window has the focus.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: panel

    required property MacUpdates3 updates
    // The stored skin; the window passes the setting's value.
    property string skin: "candy"
    // The install confirmation is shown.
    property bool confirming: false
    readonly property PreferenceHistory3 history: history
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    readonly property color secondary: Skin.isLight ? "#5b6275" : "#b9bfd0"
    readonly property string phase: updates.phaseName
    readonly property bool working: phase === "checking" || phase === "downloading" || phase === "verifying"
    readonly property bool offerShown: updates.hasOffer
    readonly property string action: (updates.canSchedule, updates.actionText(english))
    readonly property string explanation: (updates.canSchedule, updates.hasOffer, updates.offeredSigned,
                                           updates.explanationText(english))

    Skin.skin: panel.skin
    implicitWidth: 490
    implicitHeight: 540

    PreferenceHistory3 {
        id: history
    }

    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: history
        scene: true
    }

    TrackedProperty3 {
        id: trackedChannel
        target: panel.updates
        property: "channel"
        history: history
    }
    TrackedProperty3 {
        id: trackedCheck
        target: panel.updates
        property: "autoCheck"
        history: history
    }
    TrackedProperty3 {
        id: trackedDownload
        target: panel.updates
        property: "autoDownload"
        history: history
    }

    Rectangle {
        anchors.fill: parent
        color: Skin.base
    }

    component Section: Rectangle {
        default property alias content: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 24
        radius: Skin.radius
        color: Skin.panel
        border.color: Skin.outline
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
        }
    }

    // A settings row's label, on one line beside its control.
    component RowLabel: Text {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: panel.ink
        font: Fonts.font("system", "regular", 14)
    }

    component Line: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: panel.ink
        font: Fonts.font("system", "regular", 14)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: sections.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: sections
            x: 20
            y: 20
            width: panel.width - 40
            spacing: 14

            Section {
                RowLayout {
                    spacing: 8
                    Symbol {
                        name: "arrow.down.app"
                        color: Skin.accent
                        size: 20
                    }
                    Text {
                        objectName: "updates.installed"
                        text: "Velun Studio   " + panel.updates.installed
                        textFormat: Text.PlainText
                        color: Skin.accent
                        font: Fonts.font("system", "semibold", 17)
                    }
                }
                Line {
                    objectName: "updates.status"
                    text: (panel.updates.phase, panel.updates.issue, panel.updates.statusText(panel.english))
                }
                ProgressBar {
                    id: progress
                    objectName: "updates.progress"
                    Layout.fillWidth: true
                    visible: panel.phase === "downloading"
                    from: 0
                    to: 1
                    indeterminate: panel.updates.progress === undefined
                    value: panel.updates.progress === undefined ? 0 : panel.updates.progress
                    background: Rectangle { implicitHeight: 6; radius: 3; color: Skin.surface; border.color: Skin.outline }
                    contentItem: Item {
                        implicitHeight: 6
                        clip: true
                        Rectangle {
                            id: fill
                            width: (progress.indeterminate ? 0.3 : progress.visualPosition) * parent.width
                            height: parent.height
                            radius: 3
                            color: Skin.accent
                        }
                        // Not knowing how far it is, a short piece of the bar travels along it.
                        NumberAnimation {
                            target: fill
                            property: "x"
                            running: progress.indeterminate && progress.visible
                            loops: Animation.Infinite
                            from: -fill.width
                            to: fill.parent.width
                            duration: 1200
                            onStopped: fill.x = 0
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Pad {
                        objectName: panel.working || panel.phase === "scheduled" ? "updates.cancel" : "updates.check"
                        text: panel.working || panel.phase === "scheduled"
                              ? (panel.english ? "Cancel" : "取消")
                              : (panel.english ? "Check for Updates" : "检查更新")
                        onClicked: {
                            if (panel.working || panel.phase === "scheduled")
                                panel.updates.cancel()
                            else
                                panel.updates.check(false)
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "updates.lastCheck"
                        text: panel.updates.lastCheck === undefined ? "" : panel.updates.lastCheckText(panel.english)
                        textFormat: Text.PlainText
                        color: panel.secondary
                        font: Fonts.font("system", "regular", 12)
                    }
                }
            }

            Section {
                objectName: "updates.release"
                visible: panel.offerShown
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        objectName: "updates.version"
                        text: panel.updates.offeredVersion
                        textFormat: Text.PlainText
                        color: panel.ink
                        font: Fonts.font("system", "semibold", 15)
                    }
                    Text {
                        objectName: "updates.size"
                        text: (panel.updates.offeredBytes, panel.updates.offeredSizeText(panel.english))
                        textFormat: Text.PlainText
                        color: panel.secondary
                        font: Fonts.font("system", "regular", 13)
                    }
                    Item { Layout.fillWidth: true }
                    Pad {
                        objectName: "updates.notes"
                        text: panel.english ? "Release Notes" : "版本说明"
                        onClicked: Qt.openUrlExternally(panel.updates.notesUrl)
                    }
                }
                Line {
                    objectName: "updates.explanation"
                    visible: panel.phase !== "scheduled" && (!panel.updates.offeredSigned || panel.phase === "ready")
                    text: panel.explanation
                }
                Pad {
                    objectName: "updates.install"
                    visible: panel.phase === "ready"
                    on: true
                    text: panel.action
                    onClicked: panel.confirming = true
                }
                Pad {
                    objectName: "updates.download"
                    visible: panel.phase !== "scheduled" && panel.phase !== "ready" && !panel.working
                    on: true
                    text: panel.english ? "Download and Verify" : "下载并校验"
                    onClicked: panel.updates.download(false)
                }
            }

            Section {
                RowLayout {
                    Layout.fillWidth: true
                    RowLabel {
                        text: panel.english ? "Channel" : "更新频道"
                    }
                    // The two channels side by side, the one in use lit.
                    Row {
                        id: channel
                        objectName: "updates.channel"
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 6
                        enabled: panel.phase !== "scheduled"
                        opacity: enabled ? 1 : 0.5
                        readonly property int currentIndex: trackedChannel.value === "preview" ? 1 : 0
                        signal activated(int index)
                        onActivated: index => trackedChannel.value = index === 1 ? "preview" : "stable"
                        Repeater {
                            model: panel.english ? ["Stable", "Preview"] : ["正式版", "预览版"]
                            Pad {
                                required property int index
                                required property string modelData
                                objectName: "updates.channel." + index
                                text: modelData
                                on: index === channel.currentIndex
                                Accessible.checkable: true
                                Accessible.checked: on
                                onClicked: channel.activated(index)
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    RowLabel {
                        text: panel.english ? "Check daily for updates" : "每天自动检查更新"
                    }
                    Switch3 {
                        objectName: "updates.autoCheck"
                        Layout.alignment: Qt.AlignVCenter
                        checked: trackedCheck.value === true
                        onToggled: {
                            trackedCheck.value = checked
                            checked = Qt.binding(() => trackedCheck.value === true)
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    RowLabel {
                        text: panel.english ? "Download and verify updates automatically" : "自动下载并校验新版本"
                    }
                    Switch3 {
                        objectName: "updates.autoDownload"
                        Layout.alignment: Qt.AlignVCenter
                        enabled: panel.updates.autoCheck
                        checked: trackedDownload.value === true
                        onToggled: {
                            trackedDownload.value = checked
                            checked = Qt.binding(() => trackedDownload.value === true)
                        }
                    }
                }
                Text {
                    objectName: "updates.footer"
                    Layout.fillWidth: true
                    text: panel.english
                          ? "Automatic downloads are cached on this computer. Installation requires your confirmation."
                          : "自动下载只在本机缓存安装包，安装需你确认。"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: panel.secondary
                    font: Fonts.font("system", "regular", 12)
                }
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "updates.confirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(panel.width - 40, 400)
        modal: true
        visible: panel.confirming
        title: panel.action
        onClosed: panel.confirming = false
        background: Rectangle {
            color: Skin.panel
            border.color: Skin.outline
            radius: Skin.radius
        }
        header: Text {
            text: panel.action
            textFormat: Text.PlainText
            color: panel.ink
            font: Fonts.font("system", "semibold", 15)
            padding: 14
            bottomPadding: 0
        }
        contentItem: Text {
            text: panel.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: panel.ink
            font: Fonts.font("system", "regular", 14)
        }
        footer: RowLayout {
            spacing: 8
            Item { implicitWidth: 6 }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "updates.confirmCancel"
                text: panel.english ? "Cancel" : "取消"
                onClicked: panel.confirming = false
            }
            Pad {
                objectName: "updates.confirmInstall"
                on: true
                text: panel.action
                onClicked: {
                    panel.confirming = false
                    panel.updates.confirm()
                }
            }
            Item { implicitWidth: 6; implicitHeight: 44 }
        }
    }
}
