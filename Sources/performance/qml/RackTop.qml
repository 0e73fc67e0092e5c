// The desk's top bar: the header row (title group, song title, genre, demo card, files), the transport row
// (transport, activity meter, tempo), the layout pads in short windows and the track lanes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

ColumnLayout {
    id: topBar
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    readonly property real t: rack.t
    readonly property bool tight: rack.tight
    readonly property bool narrow: rack.narrow
    readonly property string skin: Skin.skin
    readonly property bool classic: skin === "classic"
    readonly property bool fold: studio ? studio.fold : false
    visible: studio ? !studio.full : true
    spacing: 8

    // The title group.
    component Title: RowLayout {
        spacing: 6
        ThemeMark {
            skin: topBar.skin
            Layout.preferredWidth: Skin.isCandy ? 46 : 36
            Layout.preferredHeight: Skin.isCandy ? 46 : 36
        }
        ColumnLayout {
            objectName: "stage.title"
            spacing: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: "Velun Studio"
            Loader {
                sourceComponent: Skin.isCandy ? candyMark : textMark
                Accessible.ignored: true
            }
            Label {
                text: "STUDIO"
                font.pixelSize: 11
                font.letterSpacing: 1.8
                color: Skin.titleInk
                Accessible.ignored: true
            }
        }
        Item { Layout.minimumWidth: 0 }
        StudioPress3 {
            objectName: "stage.songTitle"
            Accessible.role: Accessible.Button
            Accessible.name: titleText.text
            // The card starts on the title as shown here.
            onClicked: {
                topBar.studio.draft = StudioLanguage.label(topBar.rack.title, StudioLanguage.english)
                topBar.studio.sheet = "title"
            }
            background: Rectangle {
                radius: topBar.classic ? 7 : Skin.radius
                color: topBar.classic ? Qt.rgba(0, 0, 0, 0.5) : Skin.base
                border.width: 1
                border.color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.38)
            }
            implicitHeight: 34
            contentItem: Label {
                id: titleText
                leftPadding: 8
                rightPadding: 8
                width: Math.min(implicitWidth, 290)
                text: (topBar.studio && topBar.studio.dirty ? "●  " : "") + StudioLanguage.label(topBar.rack.title, StudioLanguage.english)
                font.pixelSize: 16
                font.weight: Font.DemiBold
                font.family: topBar.classic || topBar.skin === "celadon" ? "serif" : Fonts.font("rounded", "semibold", 16).family
                color: Skin.titleInk
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                verticalAlignment: Text.AlignVCenter
            }
            Layout.maximumWidth: 290
        }
        RackLanguage { rack: topBar.rack; studio: topBar.studio }
        SkinChooser {
            objectName: "stage.skin"
            skin: topBar.rack.skin
            english: topBar.en
            compact: true
            onChosen: skin => topBar.rack.skin = skin
        }
    }
    Component { id: candyMark; CandyWordmark {} }
    Component {
        id: textMark
        Label {
            readonly property bool rock: !topBar.rack.classical
            text: "VELUN"
            font.pixelSize: topBar.classic ? (rock ? 20 : 18) : 17
            font.weight: topBar.classic && rock ? Font.Black : Font.Bold
            font.italic: topBar.classic && rock
            font.letterSpacing: topBar.classic ? (rock ? -0.35 : 1.8) : 1.6
            font.family: topBar.classic && !rock || topBar.skin === "celadon" ? "serif" : Fonts.font("rounded", "bold", 17).family
            color: topBar.classic ? "#FFEBB9" : Skin.titleInk
            style: topBar.classic ? Text.Raised : Text.Normal
            styleColor: Qt.rgba(0, 0, 0, 0.9)
        }
    }

    // Header row.
    Cabinet3 {
        band: true
        classical: topBar.rack.classical
        Layout.fillWidth: true
        content: topBar.tight ? tightHeader : wideHeader
    }
    Component {
        id: wideHeader
        RowLayout {
            spacing: 10
            Title {}
            RackPicker { rack: topBar.rack; studio: topBar.studio }
            RackCanon { visible: topBar.rack.demoCard; rack: topBar.rack; studio: topBar.studio }
            Item { Layout.fillWidth: true }
            RackFiles { rack: topBar.rack; studio: topBar.studio }
        }
    }
    Component {
        id: tightHeader
        ColumnLayout {
            spacing: 5
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Title {}
                RackPicker { visible: !topBar.narrow; rack: topBar.rack; studio: topBar.studio }
                RackCanon { visible: !topBar.narrow; rack: topBar.rack; studio: topBar.studio }
            }
            RowLayout {
                spacing: 7
                Layout.fillWidth: true
                RackPicker { visible: topBar.narrow; rack: topBar.rack; studio: topBar.studio }
                Strip { Layout.fillWidth: true; RackFiles { rack: topBar.rack; studio: topBar.studio } }
            }
        }
    }

    // Transport row.
    Cabinet3 {
        classical: topBar.rack.classical
        Layout.fillWidth: true
        content: topBar.rack.transportStacked ? stackedTransport : wideTransport
    }
    Component {
        id: wideTransport
        RowLayout {
            spacing: 12
            RackTransport { rack: topBar.rack; studio: topBar.studio }
            RackMeter { visible: topBar.rack.meterShown; rack: topBar.rack; studio: topBar.studio; Layout.fillWidth: true }
            Item { visible: !topBar.rack.meterShown; Layout.fillWidth: true }
            RackTempo { rack: topBar.rack; studio: topBar.studio }
        }
    }
    Component {
        id: stackedTransport
        ColumnLayout {
            spacing: 4
            Strip { Layout.fillWidth: true; RackTransport { rack: topBar.rack; studio: topBar.studio } }
            Strip { Layout.fillWidth: true; RackTempo { rack: topBar.rack; studio: topBar.studio } }
        }
    }

    // Layout pads in short windows.
    RowLayout {
        visible: topBar.rack.shortLayout
        Layout.alignment: Qt.AlignHCenter
        Pad {
            objectName: "stage.tracks"
            text: topBar.en ? "Tracks" : "多轨编曲"
            symbol: topBar.fold ? "chevron.down" : "chevron.up"
            h: 32
            onClicked: topBar.studio.fold = !topBar.fold
        }
        Pad {
            objectName: "stage.expand"
            text: topBar.en ? "Expand" : "全屏演奏"
            symbol: "arrow.up.left.and.arrow.down.right"
            on: true
            h: 32
            onClicked: { topBar.studio.full = true; topBar.studio.mode = 0 }
        }
    }

    // Track lanes, from the classic song views once they are registered.
    Cabinet3 {
        visible: !topBar.fold && ViewRegistry3.names.indexOf("Timeline") >= 0
        classical: topBar.rack.classical
        Layout.fillWidth: true
        content: Component {
            RegisteredView3 {
                name: "Timeline"
                implicitWidth: topBar.t - 22
                implicitHeight: topBar.rack.lanesHeight
                properties: ({ studio: topBar.studio, small: topBar.narrow, rows: topBar.rack.rows })
            }
        }
    }
}
