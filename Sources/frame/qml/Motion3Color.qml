import QtQuick
import Quillmar.Frame

// A colour animation along one of the named curves; instant under reduced motion.
ColorAnimation {
    property string kind: "selection"
    duration: Motion3.reduced ? 0 : Motion3.duration(kind)
    easing: Motion3.easing(kind)
}
