// The one save dialog. Given an export file and a default name it shows the desktop's save panel with the
// file's one type, writes the bytes unchanged where the user chose (asking first before it replaces a
// file) and reports either the saved file's location or the write's error. Callers only handle that
// result; they never write the bytes themselves.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillmar.Frame
import Quillmar.Desk
import Quillmar.Studio

Item {
    id: dialog

    // Shows the panel while true; the dialog sets it back to false when the panel closes either way.
    property bool isPresented: false
    // An `ExportFile3` (a desk's `output`, the stage's `file`).
    property var item
    property string defaultFilename: ""
    // The folder the panel first shows; the user's documents folder when empty.
    property url folder

    signal cancellation()
    // Exactly one of the two is set: the saved file, or the failure's words.
    signal completion(url location, string error)

    readonly property alias panel: panel
    readonly property alias replaceQuestion: question
    readonly property bool english: StudioLanguage.english
    property url pending

    objectName: "exportFile3"
    visible: false

    ExportFile3Saver {
        id: saver
        item: dialog.item
    }

    onIsPresentedChanged: isPresented ? present() : dismiss()
    Component.onCompleted: if (isPresented) present()

    function present() {
        const suggested = saver.suggested(dialog.defaultFilename, dialog.folder)
        // The panel lists the folder it is told to, not the one of the name it is given.
        panel.currentFolder = saver.folderOf(suggested)
        panel.selectedFile = suggested
        panel.open()
    }

    // The file name of a saved location, as a confirmation shows it.
    function nameOf(location) {
        const path = location.toString()
        return decodeURIComponent(path.substring(path.lastIndexOf("/") + 1))
    }

    function dismiss() {
        question.close()
        panel.close()
    }

    function write(location) {
        const error = saver.save(location)
        dialog.isPresented = false
        if (error === "") dialog.completion(location, "")
        else dialog.completion("", error)
    }

    StudioFileDialog3 {
        id: panel
        objectName: "exportFile3.panel"
        fileMode: FileDialog.SaveFile
        nameFilters: [saver.nameFilter]
        // The replace question below is asked on every desktop, so the panel must not ask a second time.
        options: FileDialog.DontConfirmOverwrite
        title: dialog.english ? "Export" : "导出"
        onAccepted: {
            if (!dialog.isPresented) return
            // A name typed without the format's extension gets it, as the panel's type list promises.
            const location = saver.completed(panel.chosenFile(), dialog.defaultFilename)
            if (location.toString() === "") {
                panel.open()
            } else if (saver.exists(location)) {
                dialog.pending = location
                question.open()
            } else {
                dialog.write(location)
            }
        }
        onRejected: {
            if (!dialog.isPresented) return
            dialog.isPresented = false
            dialog.cancellation()
        }
    }

    Dialog {
        id: question
        objectName: "exportFile3.replace"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 360
        closePolicy: Popup.CloseOnEscape
        title: dialog.english ? "Replace file?" : "替换文件？"
        readonly property string name: {
            const path = dialog.pending.toString()
            return decodeURIComponent(path.substring(path.lastIndexOf("/") + 1))
        }
        contentItem: Label {
            objectName: "exportFile3.replace.text"
            wrapMode: Text.Wrap
            text: dialog.english ? "“" + question.name + "” already exists. Do you want to replace it?"
                                 : "“" + question.name + "” 已存在。要替换它吗？"
        }
        footer: DialogButtonBox {
            Button {
                objectName: "exportFile3.replace.cancel"
                text: dialog.english ? "Cancel" : "取消"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "exportFile3.replace.confirm"
                text: dialog.english ? "Replace" : "替换"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: dialog.write(dialog.pending)
        // Declining goes back to the panel with the chosen name, as a desktop panel's own question does.
        onRejected: {
            if (!dialog.isPresented) return
            panel.selectedFile = dialog.pending
            panel.open()
        }
    }
}
