// The top band: skin badge, wordmark, project title with its summary (tap to rename), the toolbar when
// given a width, the transport, the directory button, the project and export menus and the instruments
// button; in one row, or in two with the transport and directory button below.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Item {
    id: header
    required property var view
    required property var desk
    required property StudioRegions3 regions
    property bool small: false
    property bool showBrand: false
    property bool compact: false
    property bool centered: false
    property real toolbarWidth: 0
    readonly property bool en: StudioLanguage.english
    readonly property string skin: view.skin
    readonly property bool candy: skin === "candy" || skin === "candyPink" || skin === "candyBlue" || skin === "candyGreen"
    readonly property bool badge: !compact && (!small || candy || Skin.isLight)

    implicitHeight: column.implicitHeight + 18

    function tr(zh, en) { return header.en ? en : zh }

    SkinCabinet {
        anchors.fill: parent
        classical: true
        band: true
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 6

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            ThemeMark {
                visible: header.badge
                skin: header.skin
                Layout.preferredWidth: 37
                Layout.preferredHeight: 37
            }
            ColumnLayout {
                visible: header.showBrand
                spacing: 1
                CandyWordmark { visible: header.candy }
                Text {
                    visible: !header.candy
                    text: "VELUN"
                    color: Skin.titleInk
                    font.family: Fonts.font("serif", "black", 18).family
                    font.pixelSize: 24
                    font.weight: Font.Black
                    font.letterSpacing: 1.5
                }
                Text {
                    text: header.regions.studioLabel()
                    color: Skin.titleInk
                    font.family: Fonts.font("system", "regular", 10).family
                    font.pixelSize: 10
                    font.letterSpacing: 1.8
                }
            }
            Rectangle {
                visible: header.showBrand
                width: 1
                height: 30
                color: Skin.outline
                opacity: 0.6
            }
            StudioPress3 {
                id: titleButton
                objectName: "studio.title"
                Layout.fillWidth: !header.centered
                Layout.maximumWidth: header.centered ? 305 : 100000
                Layout.minimumWidth: 60
                clip: true
                Accessible.name: titleLine.text
                onClicked: header.view.editName(1)
                contentItem: ColumnLayout {
                    spacing: 2
                    Text {
                        id: titleLine
                        Layout.fillWidth: true
                        text: header.regions.revision >= 0 ? header.regions.title() : ""
                        color: Skin.titleInk
                        elide: Text.ElideRight
                        font: Fonts.font(Skin.heading, "semibold", header.small ? 15 : 19)
                    }
                    Text {
                        objectName: "studio.summary"
                        Layout.fillWidth: true
                        text: header.regions.revision >= 0 ? header.regions.summary(header.compact) : ""
                        color: Skin.muted
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.round(font.pixelSize * 0.45)
                        font: Fonts.font("monospaced", "regular", 11)
                    }
                }
            }
            Item { Layout.fillWidth: header.centered; Layout.minimumWidth: 0 }
            Toolbar3 {
                visible: !header.small && header.toolbarWidth > 0
                Layout.preferredWidth: header.toolbarWidth
                barWidth: header.toolbarWidth
                view: header.view
                desk: header.desk
                regions: header.regions
            }
            Transport3 {
                visible: !header.small && !header.centered
                view: header.view
                desk: header.desk
                regions: header.regions
            }
            DirectoryButton3 {
                visible: !header.small
                view: header.view
            }
            ProjectMenu3 {
                view: header.view
                regions: header.regions
                compact: header.compact
            }
            ExportMenu3 {
                visible: !header.compact
                view: header.view
                desk: header.desk
            }
            Pad {
                objectName: "studio.instruments"
                text: header.compact ? header.tr("乐器", "Instruments") : header.tr("乐器演奏", "Play instruments")
                symbol: "pianokeys"
                on: true
                h: 33
                Layout.minimumWidth: 44
                Layout.minimumHeight: 44
                Accessible.name: header.tr("乐器演奏", "Play instruments")
                onClicked: header.view.perform("tool:instruments")
            }
        }
        RowLayout {
            visible: header.small
            spacing: 5
            Layout.fillWidth: true
            Transport3 {
                compact: header.compact
                view: header.view
                desk: header.desk
                regions: header.regions
                Layout.fillWidth: true
                Layout.maximumWidth: 420
            }
            Item { Layout.fillWidth: true }
            DirectoryButton3 {
                compact: header.compact
                view: header.view
            }
        }
    }

    Transport3 {
        visible: header.centered
        anchors.centerIn: parent
        view: header.view
        desk: header.desk
        regions: header.regions
    }
}
