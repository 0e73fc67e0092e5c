// How much sounds on the stage now, on the drawn VU meter: at most 300 wide (less where its scale would not
// fit) and 44 high, centred.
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
        // At most 300, and no wider than its whole scale fits the 44 of height.
        width: widest(44, Math.min(parent.width, 300))
        height: 44
        level: meter.rack.level
    }
}
