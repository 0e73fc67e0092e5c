import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The output device and the WAV export options of a desk. `preferences`, when given, makes the rate and
// depth changes undoable settings steps.
ColumnLayout {
    id: root
    objectName: "OutputOptions3"
    property QtObject desk
    property QtObject preferences
    // The host may hand in a first device list; the view lists the devices itself when shown.
    property var devices: []
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    function t(zh, en) { return english ? en : zh }
    property alias state: options
    spacing: 6

    OutputOptionsState3 { id: options; desk: root.desk; preferences: root.preferences; english: root.english }
    Component.onCompleted: options.refresh()

    RowLayout {
        spacing: 6
        Text { text: root.t("音频输出", "Audio output"); font.pixelSize: 12; color: root.ink }
        ComboBox {
            objectName: "output.device"
            Layout.fillWidth: true
            implicitHeight: 32
            model: options.entries
            textRole: "text"
            currentIndex: options.current
            onActivated: function(i) { options.choose(options.entries[i].tag) }
        }
        StudioPress3 {
            width: 26; height: 26
            Accessible.name: root.t("刷新设备", "Refresh devices")
            background: PanelButtonFace { symbol: "arrow.clockwise"; h: 26 }
            onClicked: options.refresh()
        }
    }
    RowLayout {
        spacing: 6
        Text { text: root.t("WAV 采样率", "WAV rate"); font.pixelSize: 12; color: root.ink }
        ComboBox {
            objectName: "output.rate"
            implicitHeight: 32
            readonly property var rates: [44100, 48000, 96000]
            model: rates.map(function(r) { return r + " Hz" })
            currentIndex: rates.indexOf(options.rate)
            onActivated: function(i) { options.setRate(rates[i]) }
        }
    }
    RowLayout {
        spacing: 6
        Text { text: root.t("位深", "Bit depth"); font.pixelSize: 12; color: root.ink }
        ComboBox {
            objectName: "output.bits"
            implicitHeight: 32
            readonly property var depths: [16, 24, 32]
            model: [root.t("16 位", "16 bit"), root.t("24 位", "24 bit"), root.t("32 位浮点", "32 float")]
            currentIndex: depths.indexOf(options.bits)
            onActivated: function(i) { options.setBits(depths[i]) }
        }
    }
}
