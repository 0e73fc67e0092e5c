// The update window's content: the installed version, the updater's state as one status line and the
// check button. Offered releases and the update settings come with the updater; until then the updater
// never leaves its idle state. The panel keeps its own history of setting changes, which the Edit menu
// reaches while the window has the focus.
import QtQuick
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: panel

    required property MacUpdates3 updates
    // The stored skin; the window passes the setting's value.
    property string skin: "candy"
    // The install confirmation is shown.
    property bool confirming: false
    readonly property PreferenceHistory3 history: history
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? "#202739" : "white"

    Skin.skin: panel.skin
    implicitWidth: 490
    implicitHeight: 540

    PreferenceHistory3 {
        id: history
    }

    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: history
        scene: true
    }

    Rectangle {
        anchors.fill: parent
        color: Skin.base
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        RowLayout {
            spacing: 8
            Symbol {
                name: "arrow.down.app"
                color: Skin.accent
                size: 20
            }
            Text {
                objectName: "updates.installed"
                text: "Velun Studio   " + panel.updates.installed
                textFormat: Text.PlainText
                color: Skin.accent
                font: Fonts.font("system", "semibold", 17)
            }
        }

        Text {
            objectName: "updates.status"
            Layout.fillWidth: true
            text: panel.english ? "You can check at any time." : "可随时手动检查。"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: panel.ink
            font: Fonts.font("system", "regular", 14)
        }

        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "updates.check"
                text: panel.english ? "Check for Updates" : "检查更新"
                onClicked: panel.updates.check(false)
            }
            Item { Layout.fillWidth: true }
        }

        Item { Layout.fillHeight: true }
    }
}
