// How much sounds on the stage now, on the drawn VU meter: at most 300 wide and 44 high, centred.
import QtQuick
import Quillmar.Studio

Item {
    id: meter
    required property QtObject rack
    required property QtObject studio
    implicitHeight: 44
    implicitWidth: 120
    Accessible.role: Accessible.Indicator
    Accessible.name: studio && studio.enMode ? "Performance activity" : "演奏活动"

    VintageMeter {
        objectName: "stage.meter"
        anchors.centerIn: parent
        width: Math.min(parent.width, 300)
        height: 44
        level: meter.rack.level
    }
}
