import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The master panel: equaliser and gain, dynamics and limiter, measuring and exporting the mix.
Item {
    id: root
    objectName: "MasterPanel3"
    property QtObject desk
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    property alias state: master
    implicitWidth: 310 * 2 + 282 + 28 * 2 + 32
    implicitHeight: 300

    MasterState3 { id: master; desk: root.desk; english: root.english }

    ScrollView {
        anchors.fill: parent
        contentWidth: row.implicitWidth + 32
        contentHeight: row.implicitHeight + 32
        RowLayout {
            id: row
            x: 16
            y: 16
            spacing: 28
            ColumnLayout {
                Layout.preferredWidth: 310
                Layout.alignment: Qt.AlignTop
                spacing: 13
                Text { text: root.t("母带  /  OUTPUT", "MASTER  /  OUTPUT"); font.pixelSize: 15; font.bold: true; color: Skin.accent }
                Repeater {
                    model: master.fields.slice(0, 4)
                    Fader3 {
                        required property var modelData
                        Layout.fillWidth: true
                        name: modelData.name; value: modelData.value; from: modelData.from; to: modelData.to
                        onSend: function(v) { master.set(modelData.key, v) }
                    }
                }
            }
            ColumnLayout {
                Layout.preferredWidth: 310
                Layout.alignment: Qt.AlignTop
                spacing: 13
                Text { text: root.t("动态与限幅", "Dynamics and limiter"); font.pixelSize: 15; font.bold: true; color: Skin.accent }
                Repeater {
                    model: master.fields.slice(4)
                    Fader3 {
                        required property var modelData
                        Layout.fillWidth: true
                        name: modelData.name; value: modelData.value; from: modelData.from; to: modelData.to
                        onSend: function(v) { master.set(modelData.key, v) }
                    }
                }
                Pad {
                    objectName: "master.reset"
                    text: root.t("复位母带", "Reset master"); symbol: "arrow.uturn.backward"; h: 32
                    onClicked: master.reset()
                }
            }
            ColumnLayout {
                Layout.preferredWidth: 282
                Layout.alignment: Qt.AlignTop
                spacing: 13
                Readout { text: master.meters; size: 14 }
                OutputOptions3 { Layout.fillWidth: true; desk: root.desk }
                RowLayout {
                    spacing: 8
                    Pad { objectName: "master.measure"; text: root.t("测量", "Measure"); symbol: "chart.bar.xaxis"; h: 32; onClicked: master.measure() }
                    Pad { objectName: "master.export"; text: root.t("导出混音", "Export mix"); symbol: "arrow.up.doc"; on: true; h: 32; onClicked: master.exportMix() }
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.t("内部引擎 44.1 kHz，导出时按需重采样。", "The engine renders at 44.1 kHz and resamples on export.")
                    font.pixelSize: 11
                    color: Skin.muted
                }
            }
        }
    }
}
