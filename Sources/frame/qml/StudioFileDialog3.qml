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
    onVisibleChanged: if (visible) FilePanelLook3.dress(dialog)
}
