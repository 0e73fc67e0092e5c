import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillmar.Frame

// The program's open and save panel: Qt's file dialog in the one light look that reads in every skin.
FileDialog {
    id: dialog
    // Its buttons speak the studio's language, also after a switch while the panel already exists.
    acceptLabel: fileMode === FileDialog.SaveFile ? (FilePanelLook3.english ? "Save" : "保存")
                                                   : (FilePanelLook3.english ? "Open" : "打开")
    rejectLabel: FilePanelLook3.english ? "Cancel" : "取消"
    currentFolder: FilePanelLook3.startFolder()

    // The drawn save panel's name field while it is shown (none for a native panel or an open panel).
    property Item nameField: null
    // The drawn open panel's location field, made the first time the panel shows (none for a native panel
    // or a save panel): a name or a path typed in the panel goes here, and Return opens what it names.
    property Item location: null

    // The file a save panel's user chose. Qt's drawn panel keeps a typed name as a URL without a scheme
    // (or not at all until the field loses focus), so the name is read from the field itself.
    function chosenFile() {
        const typed = nameField ? nameField.text.trim() : ""
        return typed !== "" ? FilePanelLook3.fileIn(currentFolder, typed) : selectedFile
    }

    Component.onCompleted: FilePanelLook3.follow(dialog)

    onVisibleChanged: {
        if (!visible) return
        if (fileMode !== FileDialog.SaveFile) {
            const host = location ? null : FilePanelLook3.locationHost(dialog)
            if (host) location = locationMaker.createObject(host)
            if (location) {
                location.field.text = ""
                location.message = ""
                FilePanelLook3.keepKeys(dialog, location.field)
            }
        }
        FilePanelLook3.dress(dialog)
        FilePanelLook3.speak(dialog)
        nameField = fileMode === FileDialog.SaveFile ? FilePanelLook3.nameField(dialog) : null
        // A name typed last time must not stand in for the one proposed now.
        if (nameField) {
            const path = decodeURIComponent(selectedFile.toString())
            nameField.text = path.substring(path.lastIndexOf("/") + 1)
            // The keys start in the name, all of it selected: Return saves it, typing replaces it.
            Qt.callLater(dialog.takeKeys)
        }
    }
    function takeKeys() {
        if (!visible || !nameField) return
        nameField.forceActiveFocus(Qt.PopupFocusReason)
        nameField.selectAll()
    }

    Connections {
        target: dialog.nameField
        // Enter in the name field saves, as the Save button does.
        function onAccepted() {
            if (dialog.visible && dialog.nameField.text.trim() !== "") dialog.accept()
        }
        // The panel takes a typed name only when the field loses focus, and keeps its Save button off
        // until then after the person changed folders; choosing the file at every key keeps it usable.
        function onTextChanged() {
            if (dialog.visible && dialog.nameField.text.trim() !== "") FilePanelLook3.choose(dialog, dialog.chosenFile())
        }
    }

    // Opens what the location field names, or says in the panel why it does not.
    function openTyped() {
        const typed = location.field.text
        const found = FilePanelLook3.take(dialog, typed, true)
        const en = FilePanelLook3.english
        const name = typed.trim()
        if (found.kind === "file") {
            dialog.accept()
        } else if (found.kind === "folder") {
            location.field.text = ""
            location.message = ""
        } else if (found.kind === "missing") {
            location.message = en ? "“" + name + "” does not exist." : "“" + name + "”不存在。"
        } else if (found.kind === "refused") {
            location.message = en ? "“" + name + "” is not a file this panel opens (" + found.filter + ")."
                                  : "“" + name + "”不是此处可打开的文件（" + found.filter + "）。"
        } else {
            location.message = en ? "Type the name or the path of a file to open." : "请输入要打开的文件名或路径。"
        }
    }

    Component {
        id: locationMaker
        Column {
            id: place
            property alias field: typed
            property alias message: said.text
            width: parent ? parent.width : 0
            spacing: 6
            TextField {
                id: typed
                objectName: "filePanel.location"
                width: place.width
                placeholderText: FilePanelLook3.english ? "Type a file name or a path" : "输入文件名或路径"
                Accessible.name: FilePanelLook3.english ? "Location" : "位置"
                // The Open button opens what the field names as it is typed, never a file only highlighted.
                onTextEdited: {
                    place.message = ""
                    FilePanelLook3.take(dialog, text, false)
                }
                Keys.onReturnPressed: event => {
                    event.accepted = true
                    dialog.openTyped()
                }
                Keys.onEnterPressed: event => {
                    event.accepted = true
                    dialog.openTyped()
                }
            }
            Label {
                id: said
                objectName: "filePanel.message"
                width: place.width
                visible: text !== ""
                wrapMode: Text.Wrap
                color: "#b3261e"
            }
        }
    }
}
