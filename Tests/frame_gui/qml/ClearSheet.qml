import QtQuick
import QtQuick.Controls

// Controls up from the foot, and a notice to place among them.
Item {
    width: 300
    height: 300

    Button { objectName: "foot"; y: 240; width: 300; height: 40 }
    // A control not yet enabled is still one a person reaches next.
    Button { objectName: "next"; y: 190; width: 300; height: 40; enabled: false }
    // Behind a disabled container nothing can be reached.
    Item {
        enabled: false
        Button { y: 150; width: 300; height: 40 }
    }
    Rectangle { objectName: "notice"; x: 100; width: 100; height: 30 }
}
