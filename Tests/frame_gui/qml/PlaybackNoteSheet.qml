import QtQuick
import Quillmar.Frame

// A floating note that follows a playback feedback object on the media clock.
Item {
    width: 60
    height: 60
    PlaybackNote3 { objectName: "note"; x: 20; y: 30; playing: true }
}
