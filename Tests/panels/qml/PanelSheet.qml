import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// A panel as the dock hosts it: found by its view name and given the desk.
Rectangle {
    id: sheet
    property string skin: "classic"
    property string view: "Mixer3"
    property QtObject desk
    property var extra: ({})
    property int viewWidth: 900
    property int viewHeight: 280
    // Room above the panel, as the window's other regions take above the dock.
    property int above: 0
    Skin.skin: skin
    width: viewWidth + 20
    height: above + viewHeight + 20
    color: Skin.base

    RegisteredView3 {
        id: host
        objectName: "host"
        x: 10
        y: 10 + sheet.above
        width: sheet.viewWidth
        height: sheet.viewHeight
        name: sheet.view
        properties: Object.assign({ desk: sheet.desk }, sheet.extra)
    }
}
