// The production screen over the desk: the arrangement chosen by the window's size, the cards, the two
// full-window workspaces and the one modal sheet, the file importer and the alerts. Every control hands
// its request to `view.perform` (or `view.chooseTool`); regions and foreign sheets come from the view
// registry by name, shown as named placeholders until their libraries register them.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell
import Quillmar.Desk

Item {
    id: screen
    required property WindowRoot3 root
    readonly property StudioViewModel3 view: view
    readonly property var desk: view.desk
    readonly property bool en: root.studio ? root.studio.enMode : StudioLanguage.english
    readonly property var cardViews: ({ script: "Script3", versions: "Versions3", loop: "LoopEditor3",
                                        learn: "learningPath" })
    readonly property var modalViews: ({ capture: "CapturePanel3", take: "TakeInsert3", insert: "InsertPanel3",
                                         assistant: "IdeaDesk3", rigCompare: "RigCompare3" })

    // Views of later libraries, by their registered names.
    readonly property string arrangementView: view.landscape(content.width, content.height) ? "landscape" : "standard"
    readonly property string noView: "none"

    objectName: "studioView3"
    Skin.skin: view.skin
    // Rounded type for every skin but classic and celadon.
    readonly property string design: (view.skin === "classic" || view.skin === "celadon") ? "system" : "rounded"

    StudioViewModel3 {
        id: view
        phase: screen.root.phase
    }

    Component.onCompleted: {
        screen.root.attach(view)
        view.appeared()
    }
    Component.onDestruction: view.disappeared()

    // The window's menu targets.
    EditFocus3 {
        key: EditFocus3.StudioMenu
        menu: view
        scene: true
    }
    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: view.scoreCommands
        scene: true
    }

    // ---- Content ----------------------------------------------------------------------------------------
    Item {
        id: content
        anchors.fill: parent
        enabled: !view.coversDesk
        Accessible.ignored: view.coversDesk
        onWidthChanged: view.contentSize(width, height)
        onHeightChanged: view.contentSize(width, height)

        Rectangle {
            anchors.fill: parent
            visible: view.skin !== "classic"
            color: Skin.base
            Behavior on color { ColorAnimation { duration: Motion3.reduced ? 0 : 220 } }
        }
        Rectangle {
            anchors.fill: parent
            visible: view.skin === "classic"
            gradient: Gradient {
                GradientStop { position: 0; color: "#1C211D" }
                GradientStop { position: 0.5; color: "#100F0D" }
                GradientStop { position: 1; color: "#241914" }
            }
        }

        RegisteredView3 {
            id: arrangement
            anchors.fill: parent
            name: screen.arrangementView
            properties: ({ view: view, desk: screen.desk, studio: screen.root.studio })
        }

    }

    // While a workspace covers the desk.
    BehindWorkspace3 {
        covered: screen.desk && (screen.desk.sheet === "rig" || screen.desk.sheet === "strudel")
    }

    // ---- Cover: cards and workspaces -----------------------------------------------------------------
    StudioLayers3 {
        anchors.fill: parent
        key: view.coversDesk ? screen.desk.sheet : ""
        kind: view.coversDesk ? "panel" : "dismissal"
        enabled: view.coversDesk

        Item {
            width: screen.width
            height: screen.height
            visible: view.card !== ""

            Rectangle {
                objectName: "studio.scrim"
                anchors.fill: parent
                color: "black"
                opacity: 0.43
                MouseArea {
                    anchors.fill: parent
                    onClicked: view.scrimTapped()
                }
            }
            Rectangle {
                id: card
                objectName: "studio.card"
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, view.card === "tools" ? 1040 : 760)
                height: Math.min(parent.height - 24, view.card === "tools" ? 840 : 640)
                radius: 17
                color: Skin.panel
                clip: true
                border.width: 1
                border.color: Qt.rgba(Skin.muted.r, Skin.muted.g, Skin.muted.b, 0.3)
                Accessible.role: Accessible.Dialog
                transform: Translate { id: cardShift }

                Loader {
                    anchors.fill: parent
                    anchors.margins: 8
                    active: view.card === "tools"
                    sourceComponent: ToolDirectory3 {
                        desk: screen.desk
                        view: screen.view
                    }
                }
                RegisteredView3 {
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: view.card !== "" && view.card !== "tools"
                    name: screen.cardViews[view.card] || screen.noView
                    properties: ({ view: view, desk: screen.desk })
                }
            }
        }

        Rectangle {
            width: screen.width
            height: screen.height
            visible: view.card === "" && view.coversDesk
            color: Skin.base
            RegisteredView3 {
                anchors.fill: parent
                name: screen.desk && screen.desk.sheet === "rig" ? "RigSheet3" : "StrudelPanel3"
                properties: ({ desk: screen.desk, view: view })
            }
        }
    }

    // ---- The one modal sheet ---------------------------------------------------------------------------
    Popup {
        id: modal
        objectName: "studio.modal"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: Math.min(screen.width - 40, view.modalSheet === "preferences" ? 464 : 720)
        height: Math.min(screen.height - 40, view.modalSheet === "preferences" ? 560 : 620)
        visible: view.modalSheet !== ""
        closePolicy: Popup.CloseOnEscape
        onClosed: view.writeModalSheet("")
        background: Rectangle { color: Skin.base; radius: 14 }

        Loader {
            anchors.fill: parent
            active: view.modalSheet === "preferences"
            sourceComponent: Item {
                // The sheet's own history, apart from the settings window's.
                StudioPreferences3 { id: sheetPreferences; studio: screen.root.studio }
                StudioPreferencesForm3 {
                    anchors.fill: parent
                    preferences: sheetPreferences
                }
            }
        }
        RegisteredView3 {
            anchors.fill: parent
            visible: view.modalSheet !== "" && view.modalSheet !== "preferences"
            name: screen.modalViews[view.modalSheet] || screen.noView
            properties: ({ desk: screen.desk, view: view })
        }
    }

    // ---- Files -----------------------------------------------------------------------------------------
    FileDialog {
        id: importer
        objectName: "studio.importer"
        title: screen.en ? "Open" : "打开"
        fileMode: FileDialog.OpenFile
        onAccepted: view.importFinished(selectedFile.toString().replace(/^file:\/\//, ""), "")
        onRejected: view.importFinished("", "")
    }
    Connections {
        target: screen.desk
        function onImportingChanged() {
            if (!screen.desk.importing) return
            // A project is any file; otherwise audio first, then any file.
            const all = screen.en ? "All files (*)" : "所有文件 (*)"
            importer.nameFilters = view.importsProject()
                ? [all]
                : [(screen.en ? "Audio" : "音频") + " (*.wav *.aif *.aiff *.flac *.mp3 *.m4a *.aac *.caf *.ogg)", all]
            importer.open()
        }
    }

    // The one save panel writes the bytes; the window only takes its result.
    ExportFile3Dialog {
        id: exporter
        item: screen.desk ? screen.desk.output : undefined
        onCancellation: view.exportFinished("", "")
        onCompletion: (location, error) => {
            const path = decodeURIComponent(location.toString())
            view.exportFinished(error === "" ? path.substring(path.lastIndexOf("/") + 1) : "", error)
        }
    }
    Connections {
        target: screen.desk
        function onSavingChanged() {
            if (!screen.desk.saving) return
            exporter.defaultFilename = screen.desk.filenameValue()
            exporter.folder = view.exportFolder()
            exporter.isPresented = true
        }
    }

    // ---- Alerts ----------------------------------------------------------------------------------------
    Dialog {
        id: errorAlert
        objectName: "studio.error"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: screen.desk ? screen.desk.error !== "" : false
        title: screen.en ? "Check your project" : "请检查工程"
        Label {
            text: screen.desk ? StudioLanguage.status(screen.desk.error, StudioLanguage.english) : ""
            wrapMode: Text.Wrap
            width: Math.min(screen.width - 80, 420)
        }
        footer: DialogButtonBox {
            Button {
                text: screen.en ? "OK" : "好"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onClosed: view.dismissError()
    }

    Dialog {
        id: renameAlert
        objectName: "studio.rename"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: view.rename > 0
        title: view.rename === 1 ? (screen.en ? "Project name" : "作品名称") : (screen.en ? "Track name" : "音轨名称")
        TextField {
            objectName: "studio.rename.field"
            width: 280
            placeholderText: screen.en ? "Name" : "名称"
            text: view.name
            onTextEdited: view.name = text
        }
        footer: DialogButtonBox {
            Button {
                text: screen.en ? "Cancel" : "取消"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: screen.en ? "OK" : "确定"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: view.commitRename()
        onClosed: view.renameDismissed()
    }

    Dialog {
        id: removeConfirmation
        objectName: "studio.remove"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: view.pendingDelete
        title: screen.en ? "Remove the selected track and its clips?" : "移除所选轨及其片段？"
        footer: DialogButtonBox {
            Button {
                text: screen.en ? "Cancel" : "取消"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: screen.en ? "Remove track" : "移除当前音轨"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { view.confirmRemove(); removeConfirmation.close() }
            }
        }
        onRejected: view.pendingDelete = false
    }
}
