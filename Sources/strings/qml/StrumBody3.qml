import QtQuick
import Quillmar.Strings

// The drawn top of the acoustic guitar (or bass) above its fretboard.
StrumBodyCanvas3 {
    Accessible.ignored: true
}
