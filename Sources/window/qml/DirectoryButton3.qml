// The header's pair: the pattern workspace and the tool directory.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

RowLayout {
    id: pair
    required property var view
    property bool compact: false
    readonly property bool en: StudioLanguage.english
    spacing: 4
    Pad {
        objectName: "studio.strudel"
        visible: pair.view.patternButton
        text: "Strudel"
        symbol: "chevron.left.forwardslash.chevron.right"
        h: 33
        Accessible.name: pair.en ? "Strudel workspace" : "Strudel 工作区"
        ToolTip.visible: hovered
        ToolTip.text: pair.en ? "Switch to Strudel Ctrl+Shift+J" : "切换到 Strudel 工作区 Ctrl+Shift+J"
        onClicked: pair.view.perform("tool:strudel")
    }
    Pad {
        objectName: "studio.tools"
        text: pair.view.patternButton || pair.compact ? "" : (pair.en ? "All tools" : "全部工具")
        symbol: "square.grid.2x2"
        h: 33
        Layout.minimumWidth: 44
        Layout.minimumHeight: 44
        Accessible.name: pair.en ? "All tools" : "全部工具"
        ToolTip.visible: hovered
        ToolTip.text: pair.en ? "Search all tools Ctrl+K" : "搜索全部工具 Ctrl+K"
        onClicked: pair.view.openDirectory()
        Component.onCompleted: glyphs.prepare()
        Component.onDestruction: glyphs.cancel()
        DirectoryGlyphs3 { id: glyphs }
    }
}
