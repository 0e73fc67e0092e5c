// The audio companion's window; its routing workspace comes with the companion.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

// Its standard controls (the save prompt's field, the dialogs, the sliders) take the skin's colours.
SkinnedWindow3 {
    id: window
    required property AudioTermination3 termination
    readonly property bool english: StudioLanguage.english

    objectName: "audio"
    title: "Velun Audio"
    width: 880
    height: 436
    minimumWidth: 720
    minimumHeight: 428
    visible: true

    // The routing workspace, registered by the library above the frame.
    RegisteredView3 {
        anchors.fill: parent
        name: "CompanionWorkspace3"
        title: window.english ? "Audio companion" : "音频伴侣"
        properties: ({"termination": window.termination})
    }

    // The quit alert: Review takes is the default, Escape cancels, Discard quits.
    Dialog {
        id: quitAlert
        objectName: "audio.quitAlert"
        anchors.centerIn: parent
        width: 420
        modal: true
        focus: true
        title: window.english ? "Keep your recordings before quitting?" : "退出前要保留录音吗？"
        closePolicy: Popup.CloseOnEscape
        property bool answered: false
        onAboutToShow: answered = false
        // Closed without a button (Escape): counts as Cancel.
        onClosed: if (!answered) window.answer(-1)

        contentItem: Label {
            wrapMode: Text.Wrap
            text: window.english ? "Review the takes to export WAV files. Discard removes temporary takes only. Exported files are kept."
                                 : "查看录音可导出 WAV。放弃会删除临时录音，已导出的文件不受影响。"
        }
        footer: Row {
            spacing: 8
            padding: 12
            layoutDirection: Qt.RightToLeft
            Button {
                objectName: "audio.quitReview"
                text: window.english ? "Review takes" : "查看录音"
                highlighted: true
                focus: true
                onClicked: window.answer(0)
            }
            Button {
                objectName: "audio.quitCancel"
                text: window.english ? "Cancel" : "取消"
                onClicked: window.answer(1)
            }
            Button {
                objectName: "audio.quitDiscard"
                text: window.english ? "Discard takes and quit" : "放弃录音并退出"
                onClicked: window.answer(2)
            }
        }
    }

    function answer(button) {
        if (quitAlert.answered) return
        quitAlert.answered = true
        quitAlert.close()
        window.termination.answerAlert(button)
    }

    Connections {
        target: window.termination
        function onAlertRequested() { quitAlert.open() }
    }

    onClosing: (close) => { close.accepted = window.termination.mayQuit() }
}
