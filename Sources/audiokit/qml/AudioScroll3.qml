import QtQuick
import Quillmar.AudioKit

// A Flickable that clips its content in the stand-alone window (without antialiasing, plain clipping)
// and is left as it is when embedded.
Flickable {
    property bool standalone: AudioWindowKey3.audioWindow3

    clip: standalone
    boundsBehavior: Flickable.StopAtBounds
}
