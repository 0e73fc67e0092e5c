// The way back to the studio window and, in the instrument-only layout, the performance's save button.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: back
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    readonly property string title: rack.title
    spacing: 5

    Pad {
        objectName: "stage.studio"
        text: back.en ? "Studio" : "制作台"
        symbol: "chevron.left"
        h: 32
        Accessible.name: back.en ? "Return to Studio" : "返回制作台"
        Accessible.description: back.en ? "Save the draft and leave the Studio project unchanged"
                                         : "自动保存演奏草稿，不改动制作台工程"
        onClicked: back.rack.backToStudio()
    }
    Pad {
        objectName: "stage.savePerformance"
        visible: back.studio ? back.studio.full : false
        readonly property bool dirty: back.studio ? back.studio.dirty : false
        readonly property string notice: back.studio ? back.studio.notice : ""
        symbol: notice !== "" ? "checkmark" : dirty ? "square.and.arrow.down.fill" : "square.and.arrow.down"
        on: dirty
        h: 32
        enabled: back.studio ? !back.studio.rec : false
        Accessible.name: (back.en ? "Save performance · " : "保存演奏 · ")
                         + StudioLanguage.label(back.title, StudioLanguage.english)
        Accessible.description: dirty ? (back.en ? "Draft" : "草稿") : notice
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: back.rack.save()
    }
}
