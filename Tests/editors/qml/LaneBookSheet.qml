import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The lane overview as the window hosts it: found by its view name, given the desk and a zoom.
Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject desk
    property int zoom: 1
    property int viewWidth: 980
    Skin.skin: skin
    width: viewWidth + 20
    height: 360
    color: Skin.base

    RegisteredView3 {
        id: host
        objectName: "host"
        x: 10
        y: 10
        width: sheet.viewWidth
        height: sheet.height - 20
        name: "LaneBook3"
        properties: ({ desk: sheet.desk, zoom: sheet.zoom })
    }
}
