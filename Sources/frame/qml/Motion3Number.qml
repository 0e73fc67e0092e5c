import QtQuick
import Quillmar.Frame

// A number animation along one of the named curves; instant under reduced motion.
NumberAnimation {
    property string kind: "selection"
    duration: Motion3.reduced ? 0 : Motion3.duration(kind)
    easing: Motion3.easing(kind)
}
