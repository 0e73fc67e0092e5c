import QtQuick
Item { objectName: "Blueprint" }
