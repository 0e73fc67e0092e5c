import QtQuick
import QtQuick.Dialogs
import Quillmar.Frame

// The program's open and save panel: Qt's file dialog in the one light look that reads in every skin.
FileDialog {
    id: dialog
    onVisibleChanged: if (visible) FilePanelLook3.dress(dialog)
}
