import QtQuick
import Quillmar.Frame

// A panel button face whose lighting and unlighting follow the selection curve.
PanelButtonFace {
    Behavior on fill0 { Motion3Color { kind: "selection" } }
    Behavior on fill1 { Motion3Color { kind: "selection" } }
    Behavior on fill2 { Motion3Color { kind: "selection" } }
    Behavior on foreground { Motion3Color { kind: "selection" } }
    Behavior on borderColor { Motion3Color { kind: "selection" } }
}
