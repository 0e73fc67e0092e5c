// The main window's root: the studio window while the stage is producing, else the performance desk.
// Both views come later; until then each is a labelled placeholder.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: root
    required property Studio studio
    property AudioTermination3 audioTermination3: null
    // Made on first use by the studio window.
    property var desk: null
    property var pendingEntry: null
    property int scenePhase: Qt.application.state

    readonly property bool english: StudioLanguage.english

    Label {
        objectName: "root3.placeholder"
        anchors.centerIn: parent
        text: root.studio.producing ? (root.english ? "Studio window" : "工作室窗口")
                                    : (root.english ? "Performance desk" : "演奏台")
        color: Skin.isLight ? "#202739" : "white"
        font: Fonts.font("system", "semibold", 22)
    }
}
