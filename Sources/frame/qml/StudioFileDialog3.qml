import QtQuick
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

    // The file a save panel's user chose. Qt's drawn panel keeps a typed name as a URL without a scheme
    // (or not at all until the field loses focus), so the name is read from the field itself.
    function chosenFile() {
        const typed = nameField ? nameField.text.trim() : ""
        return typed !== "" ? FilePanelLook3.fileIn(currentFolder, typed) : selectedFile
    }

    Component.onCompleted: FilePanelLook3.follow(dialog)

    onVisibleChanged: {
        if (!visible) return
        FilePanelLook3.dress(dialog)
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
}
