import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// Skins set on subtrees, an item moved between them, and a popup opened on an overridden item.
Item {
    id: root
    width: 200
    height: 200
    property alias popup: popup

    Item {
        objectName: "plain"
        Rectangle { objectName: "deepPlain"; color: Skin.accent }
    }
    Item {
        objectName: "rose"
        Skin.skin: "rose"
        Item {
            objectName: "nested"
            Item { objectName: "deepRose" }
        }
        Item {
            objectName: "mint"
            Skin.skin: "mint"
            Item { objectName: "deepMint" }
            Rectangle {
                objectName: "keyed"
                property string key: "abc"
                color: (Skin.skin, Skin.audioColor3(key))
            }
        }
        Item {
            objectName: "opener"
            Popup {
                id: popup
                Item { objectName: "inPopup" }
            }
        }
    }
    Item {
        objectName: "bogus"
        Skin.skin: "Rose"
    }
}
