// The first-piece invitation on a fresh project: the little duet of the lessons, or skip for good.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Rectangle {
    id: invitation
    required property var view
    required property var desk
    property var studio: null
    readonly property bool en: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    color: Skin.panel
    radius: Skin.radius
    implicitHeight: 48

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        spacing: 10
        StudioPress3 {
            objectName: "welcome.duet"
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            onClicked: {
                if (!invitation.view.navigationReady || !invitation.desk || invitation.desk.sheet !== "") return
                invitation.view.firstDuet = true
                invitation.desk.stop()
                invitation.desk.sheet = "learn"
            }
            contentItem: RowLayout {
                spacing: 10
                Symbol { name: "music.note.list"; color: Skin.accent }
                Text {
                    id: duetTitle
                    text: invitation.en ? "A little duet" : "小小二重奏"
                    color: invitation.ink
                    font: Fonts.font("system", "bold", 14)
                }
                Text {
                    Layout.fillWidth: true
                    visible: parent.width > duetTitle.implicitWidth + implicitWidth + 80
                    text: invitation.en ? "Choose a beat and let the guzheng answer." : "填一拍，听古筝来回答。"
                    color: Skin.muted
                    elide: Text.ElideRight
                    font: Fonts.font("system", "regular", 13)
                }
                Item { Layout.fillWidth: true }
                Symbol { name: "arrow.right.circle.fill"; color: Skin.accent }
            }
        }
        StudioPress3 {
            objectName: "welcome.skip"
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Accessible.name: invitation.en ? "Skip introduction" : "跳过引导"
            onClicked: invitation.view.dismissedIntro = true
            contentItem: Item { Symbol { anchors.centerIn: parent; name: "xmark"; color: invitation.ink } }
        }
    }
}
