// The export menu's button and its choices; a WAV tail choice writes the desk's tail, every other choice
// is an export request for the dispatcher.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Pad {
    id: button
    required property var view
    required property var desk
    property bool compact: false
    readonly property bool en: view.studio ? view.studio.enMode : StudioLanguage.english

    objectName: "studio.export"
    text: compact ? "" : (en ? "Export" : "导出")
    symbol: "square.and.arrow.up"
    h: 33
    Accessible.name: en ? "Export" : "导出"
    onClicked: menu.createObject(button).popup(button, 0, button.height)

    ToolDirectoryModel3 { id: lists; desk: button.desk }

    Component {
        id: menu
        ChoiceMenu3 {
            objectName: "studio.exportMenu"
            entries: lists.menu("export")
            onChosen: request => {
                if (!lists.choose(request)) button.view.perform(request)
            }
            onClosed: destroy()
        }
    }
}
