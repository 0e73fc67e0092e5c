// The one save panel of the studio: it offers the desk's pending export under its default file name and
// writes the bytes itself (atomically: no half-written file) when the user accepts. The host only hears
// the result: the saved file's name, or the failure's text; an empty name and text mean cancelled.
import QtQuick
import QtQuick.Dialogs

FileDialog {
    id: dialog
    required property var desk
    property bool english: false
    signal finished(string fileName, string failure)

    objectName: "exportFile3"
    fileMode: FileDialog.SaveFile
    title: english ? "Export" : "导出"
    // Opens in `folder` with the default name the desk chose.
    function openIn(folder) {
        currentFolder = folder
        selectedFile = folder.toString() + "/" + encodeURIComponent(desk.filenameValue())
        open()
    }

    onAccepted: {
        const path = decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))
        const failure = desk.writeOutput(path)
        dialog.finished(failure === "" ? path.substring(path.lastIndexOf("/") + 1) : "", failure)
    }
    onRejected: dialog.finished("", "")
}
