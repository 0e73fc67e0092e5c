import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// Says once, in the window that opens first, that the settings file could not be read and where it was
// kept; and, whenever a setting cannot be written, what was not saved and why (once per cause). A window
// holds one of these; it opens itself when there is something to say.
Dialog {
    id: notice
    objectName: "settingsNotice"

    UnreadSettings3 { id: unread }
    UnsavedSettings3 {
        id: unsaved
        onArrived: notice.show()
    }

    // The unread file is told first; what could not be saved waits behind it.
    readonly property bool telling: unread.pending && !notice.unreadTold
    property bool unreadTold: false

    anchors.centerIn: Overlay.overlay
    width: Math.min(460, Overlay.overlay ? Overlay.overlay.width - 40 : 460)
    modal: true
    // Put away by its button, Return or Escape only: a click elsewhere should not lose it unread.
    closePolicy: Popup.CloseOnEscape
    // The keys go to the notice as it opens, whatever held them in the window before.
    focus: true
    title: notice.telling ? unread.title : unsaved.title

    Label {
        objectName: "settingsNotice.text"
        width: notice.availableWidth
        wrapMode: Text.Wrap
        text: notice.telling ? unread.text : unsaved.text
        focus: true
        // Return and Enter do what its one button does, as in every notice of the desktop.
        Keys.onReturnPressed: event => { event.accepted = true; notice.accept() }
        Keys.onEnterPressed: event => { event.accepted = true; notice.accept() }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "settingsNotice.ok"
            text: notice.telling ? unread.dismiss : unsaved.dismiss
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    function show() {
        if (!notice.opened && (notice.telling || unsaved.pending)) open()
    }

    onClosed: {
        if (notice.telling) notice.unreadTold = true
        else unsaved.next()
        // The next waiting failure, if any, opens once this one is closed.
        Qt.callLater(notice.show)
    }

    Component.onCompleted: show()
}
