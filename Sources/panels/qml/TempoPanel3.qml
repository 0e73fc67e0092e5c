import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The tempo and meter panel: the bar under the playhead as a draft; Apply, Append bar and Remove last
// bar each hand the desk one whole project.
Item {
    id: root
    objectName: "TempoPanel3"
    property QtObject desk
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    function t(zh, en) { return english ? en : zh }
    property alias state: tempo
    readonly property bool ramp: tempo.scope === "ramp"
    implicitWidth: 940
    implicitHeight: 200

    TempoState3 { id: tempo; desk: root.desk; english: root.english }

    component TempoRow: RowLayout {
        id: tempoRow
        property string title
        property real value
        property bool end: false
        spacing: 5
        Text { text: tempoRow.title; font.pixelSize: 13; color: root.ink }
        Slider {
            Layout.preferredWidth: 72
            from: 20; to: 320; stepSize: 0.5
            value: isFinite(tempoRow.value) ? tempoRow.value : 20
            onMoved: tempoRow.end ? tempo.endBPM = value : tempo.bpm = value
        }
        TextField {
            objectName: tempoRow.end ? "tempo.endField" : "tempo.startField"
            Layout.preferredWidth: 68
            placeholderText: "BPM"
            Accessible.name: "BPM"
            text: tempo.bpmText(tempoRow.value)
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onEditingFinished: {
                tempo.typeBpm(text, tempoRow.end)
                text = Qt.binding(function() { return tempo.bpmText(tempoRow.value) })
            }
        }
        // The field shows the tempo; the stepper only nudges it.
        Stepper3 {
            objectName: tempoRow.end ? "tempo.endStepper" : "tempo.startStepper"
            from: 20; to: 320
            value: isFinite(tempoRow.value) ? Math.round(tempoRow.value) : 20
            label: tempoRow.title
            onMoved: (v) => tempoRow.end ? tempo.endBPM = v : tempo.bpm = v
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: Math.min(column.implicitWidth, 940) + 16
        contentHeight: column.implicitHeight + 16
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        ColumnLayout {
            id: column
            x: 8
            y: 8
            width: Math.min(Math.max(root.width - 16, implicitWidth), 940)
            spacing: 9

            Flow {
                Layout.fillWidth: true
                spacing: 5
                Row {
                    spacing: 4
                    Accessible.name: root.t("应用范围", "Apply to")
                    Repeater {
                        model: [["bar", "当前小节", "This bar"], ["all", "全曲", "All bars"], ["ramp", "跨小节变速", "Tempo ramp"]]
                        Pad {
                            text: root.t(modelData[1], modelData[2])
                            on: tempo.scope === modelData[0]
                            h: 32
                            required property var modelData
                            objectName: "tempo.scope." + modelData[0]
                            onClicked: tempo.scope = modelData[0]
                        }
                    }
                }
                Row {
                    spacing: 8
                    Pad {
                        symbol: "chevron.left"
                        h: 32
                        objectName: "tempo.previous"
                        enabled: tempo.current > 0
                        implicitWidth: 36
                        Accessible.name: root.t("上一小节", "Previous bar")
                        onClicked: tempo.previousBar()
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tempo.barTitle
                        font.pixelSize: 16; font.bold: true
                        color: Skin.accent
                    }
                    Pad {
                        symbol: "chevron.right"
                        h: 32
                        objectName: "tempo.next"
                        enabled: tempo.current + 1 < tempo.bars
                        implicitWidth: 36
                        Accessible.name: root.t("下一小节", "Next bar")
                        onClicked: tempo.nextBar()
                    }
                    TextField {
                        objectName: "tempo.marker"
                        visible: !root.ramp
                        width: 200
                        placeholderText: root.t("段落标记", "Section marker")
                        text: tempo.label
                        onTextEdited: tempo.label = text
                    }
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 35
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: root.ramp ? rampRow.implicitWidth : meterRow.implicitWidth
                RowLayout {
                    id: meterRow
                    visible: !root.ramp
                    spacing: 8
                    Text { text: tempo.meterLabel; font.pixelSize: 13; font.family: "DejaVu Sans Mono"; color: root.ink }
                    Stepper3 {
                        objectName: "tempo.numerator"
                        from: 1; to: 32; value: tempo.n
                        label: tempo.meterLabel
                        onMoved: (v) => tempo.n = v
                    }
                    Text { text: "/"; font.pixelSize: 13; color: root.ink }
                    ComboBox {
                        objectName: "tempo.denominator"
                        Layout.preferredWidth: 74
                        model: [1, 2, 4, 8, 16]
                        currentIndex: [1, 2, 4, 8, 16].indexOf(tempo.d)
                        onActivated: function(i) { tempo.d = [1, 2, 4, 8, 16][i] }
                    }
                    Repeater {
                        model: [3, 4, 6]
                        Pad {
                            text: modelData === 6 ? "6/8" : modelData + "/4"
                            on: tempo.n === modelData && tempo.d === (modelData === 6 ? 8 : 4)
                            h: 26
                            required property int modelData
                            objectName: "tempo.preset." + modelData
                            onClicked: tempo.preset(modelData)
                        }
                    }
                }
                RowLayout {
                    id: rampRow
                    visible: root.ramp
                    spacing: 8
                    Text { text: tempo.barsLabel; font.pixelSize: 13; color: root.ink }
                    Stepper3 {
                        objectName: "tempo.rampCount"
                        from: 1; to: Math.max(tempo.bars - tempo.current, 1); value: tempo.rampCount
                        label: tempo.barsLabel
                        onMoved: (v) => tempo.resizeRamp(v)
                    }
                    Pad {
                        text: root.t("至曲末", "To end")
                        symbol: "forward.end"
                        h: 26
                        objectName: "tempo.toEnd"
                        onClicked: tempo.resizeRamp(tempo.bars - tempo.current)
                    }
                    Text {
                        visible: tempo.rampCount >= 2
                        text: tempo.rampRange
                        font.pixelSize: 13; font.family: "DejaVu Sans Mono"
                        color: Skin.accent
                    }
                }
            }

            // The two tempo fields and the actions on one line where they fit, else on the next: a button
            // beyond a sideways scroll without indicators is one a person never finds.
            Flow {
                id: tempoRow
                objectName: "tempo.row"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 10
                TempoRow { title: root.t("起始速度", "Start BPM"); value: tempo.bpm }
                TempoRow { title: root.t("结束速度", "End BPM"); value: tempo.endBPM; end: true }
                Pad {
                    text: root.t("恒速", "Constant")
                    h: 32
                    objectName: "tempo.constant"
                    onClicked: tempo.constant()
                }
                Pad {
                    text: root.t("应用", "Apply")
                    symbol: "checkmark"
                    on: true
                    h: 32
                    objectName: "tempo.apply"
                    onClicked: tempo.commit()
                }
                Pad {
                    text: root.t("追加一小节", "Append bar")
                    symbol: "plus"
                    h: 32
                    objectName: "tempo.append"
                    visible: !root.ramp
                    onClicked: tempo.appendBar()
                }
                Pad {
                    text: root.t("移除末小节", "Remove last bar")
                    symbol: "minus"
                    h: 32
                    objectName: "tempo.removeLast"
                    visible: !root.ramp
                    enabled: tempo.bars >= 2
                    onClicked: tempo.removeLastBar()
                }
            }

            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.ramp
                      ? root.t("速度按四分音符拍数连续变化。保留每小节的拍号与标记，录音保持原速。",
                               "Tempo changes continuously by quarter-note beat. Meters, markers and audio speed stay unchanged.")
                      : root.t("BPM 以四分音符计。变拍后按原小节比例移动音符和曲线，录音保持原速。",
                               "BPM counts quarter notes. Meter changes scale notes and curves within the bar. Audio keeps its original speed.")
                font.pixelSize: 11
                color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.62)
            }
        }
    }
}
