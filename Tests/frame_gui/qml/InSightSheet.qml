import QtQuick
import QtQuick.Controls

// A scroll taller than its window holding a scroll of its own: a field deep in both, and a text far taller
// than either.
Item {
    width: 240
    height: 300

    Flickable {
        objectName: "outer"
        width: 240
        height: 500
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: 240
            Item { width: 1; height: 700 }
            Flickable {
                objectName: "inner"
                width: 240
                height: 120
                contentHeight: innerColumn.height
                clip: true
                Column {
                    id: innerColumn
                    width: 240
                    Item { width: 1; height: 400 }
                    TextField { objectName: "deepField"; width: 200; height: 30 }
                    Item { width: 1; height: 200 }
                }
            }
            TextEdit {
                objectName: "tallEdit"
                width: 200
                height: 900
                text: Array(40).fill("line").join("\n")
            }
            Item { width: 1; height: 300 }
        }
    }
}
