// The project menu's button: "folder", or "terminal" lit while local agent control is on. Its menu is made
// afresh at every opening, so it always shows the current title, take and agent state.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Pad {
    id: button
    required property var view
    required property StudioRegions3 regions
    property bool compact: false
    readonly property bool agent: view.studio ? view.studio.agentEnabled : false
    readonly property bool en: view.studio ? view.studio.enMode : StudioLanguage.english

    objectName: "studio.project"
    text: compact ? "" : (en ? "Project" : "工程")
    symbol: agent ? "terminal" : "folder"
    on: agent
    h: 33
    Accessible.name: en ? "Project" : "工程"
    onClicked: menu.createObject(button).popup(button, 0, button.height)

    // Saving a version is on Ctrl+S whether or not the menu is open.
    Shortcut {
        sequence: "Ctrl+S"
        enabled: button.visible && button.enabled
        onActivated: button.view.perform("tool:save")
    }

    Component {
        id: menu
        ChoiceMenu3 {
            objectName: "studio.projectMenu"
            entries: button.regions.projectMenu(button.compact)
            onChosen: request => {
                if (request === "agent") button.regions.toggleAgent()
                else button.view.perform(request)
            }
            onClosed: destroy()
        }
    }
}
