import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Companion

// Shares one bus of the patch with a call or streaming application through the virtual bus device.
Rectangle {
    id: root

    property QtObject session
    property QtObject desk
    // The choices it opens with; "" for none.
    property string receiver
    property string bus

    readonly property bool english: StudioLanguage.english
    readonly property color ink: AudioKit3.ink(Skin)

    // The panel lives in its host's pop-up, which closing it closes.
    function dismiss() { send.dismiss(root) }

    objectName: "virtualSendPanel"
    implicitWidth: 390
    implicitHeight: column.implicitHeight + 36
    color: Skin.surface
    radius: 12

    SendPanelView3 {
        id: send
        objectName: "sendView"
        session: root.session
        destination: root.bus
        receiver: root.receiver
    }

    // Only while shown: hosted in a closed popup it would take every Escape from its window.
    Shortcut {
        enabled: root.visible
        sequences: [StandardKey.Cancel]
        onActivated: root.dismiss()
    }

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: root.width - 36
        spacing: 12

        RowLayout {
            spacing: 6
            Symbol { name: "waveform.and.mic"; size: 16; color: root.ink }
            Text {
                text: root.english ? "Virtual bus" : "虚拟总线"
                font.family: AudioKit3.title3.family
                font.pixelSize: AudioKit3.title3.pixelSize
                font.bold: true
                color: root.ink
            }
        }

        Text {
            objectName: "sendHint"
            Layout.fillWidth: true
            visible: send.busInstalled
            wrapMode: Text.Wrap
            text: root.english ? "Choose Velun Virtual Bus as the microphone in your call or stream. Other apps with access to this input can also hear it."
                               : "在通话或直播软件中选择 Velun Virtual Bus 作为麦克风。其他获准使用此输入的应用也能听到声音。"
            font: AudioKit3.body
            color: root.ink
        }
        RowLayout {
            Layout.fillWidth: true
            visible: send.busInstalled
            Text { text: root.english ? "Send bus" : "发送总线"; font: AudioKit3.body; color: root.ink; Layout.preferredWidth: 110 }
            ComboBox {
                id: busPicker
                objectName: "busPicker"
                Layout.fillWidth: true
                textRole: "name"
                valueRole: "id"
                model: [{id: "", name: root.english ? "Select bus" : "选择总线"}].concat(send.buses)
                onActivated: send.destination = currentValue
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: send.busInstalled
            Text { text: root.english ? "Exclude return" : "排除回传"; font: AudioKit3.body; color: root.ink; Layout.preferredWidth: 110 }
            ComboBox {
                id: appPicker
                objectName: "appPicker"
                Layout.fillWidth: true
                textRole: "name"
                valueRole: "id"
                model: [{id: "", name: root.english ? "Choose receiving app" : "选择接收应用"}].concat(send.apps)
                onActivated: send.receiver = currentValue
            }
        }
        Text {
            objectName: "feedLine"
            Layout.fillWidth: true
            visible: send.busInstalled && send.feedLine !== ""
            text: send.feedLine
            elide: Text.ElideRight
            font: AudioKit3.calloutBold
            color: root.ink
        }
        Text {
            Layout.fillWidth: true
            visible: send.busInstalled
            wrapMode: Text.Wrap
            text: root.english ? "Check interface channels for returns. Armed buses will also record. Each new share needs confirmation."
                               : "请核对声卡输入，断开所有回传通道。勾选「录音」的总线也会开始录音。停止后需重新确认。"
            font: AudioKit3.callout
            color: AudioKit3.muted(root.Skin)
        }
        Text {
            objectName: "sendMissing"
            Layout.fillWidth: true
            visible: !send.busInstalled
            wrapMode: Text.Wrap
            text: root.english ? "Velun Virtual Bus was not detected. It is available while Velun Audio runs. Refresh devices after starting Velun Audio."
                               : "未检测到 Velun Virtual Bus。Velun Audio 运行期间即可使用，启动 Velun Audio 后请刷新设备。"
            font: AudioKit3.body
            color: root.ink
        }

        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "sendCancel"
                text: root.english ? "Cancel" : "取消"
                h: 34
                onClicked: root.dismiss()
            }
            Item { Layout.fillWidth: true }
            AudioAction3 {
                objectName: "startAndShare"
                visible: send.busInstalled
                enabled: send.canStart
                text: root.english ? "Start and share" : "启动并共享"
                onClicked: {
                    send.start(root.desk)
                    root.dismiss()
                }
            }
            Pad {
                objectName: "refreshDevices"
                visible: !send.busInstalled
                h: 34
                text: root.english ? "Refresh devices" : "刷新设备"
                onClicked: {
                    send.refresh()
                    root.dismiss()
                }
            }
        }
    }
}
