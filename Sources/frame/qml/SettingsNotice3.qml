import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// Says once, in the window that opens first, that the settings file could not be read and where it was
// kept. A window holds one of these; it opens itself when there is something to say.
Dialog {
    id: notice
    objectName: "settingsNotice"

    UnreadSettings3 { id: unread }

    anchors.centerIn: Overlay.overlay
    width: Math.min(460, Overlay.overlay ? Overlay.overlay.width - 40 : 460)
    modal: true
    // Put away by its button or Escape only: a click elsewhere should not lose it unread.
    closePolicy: Popup.CloseOnEscape
    title: unread.title

    Label {
        objectName: "settingsNotice.text"
        width: notice.availableWidth
        wrapMode: Text.Wrap
        text: unread.text
    }

    footer: DialogButtonBox {
        Button {
            objectName: "settingsNotice.ok"
            text: unread.dismiss
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    Component.onCompleted: if (unread.pending) open()
}
