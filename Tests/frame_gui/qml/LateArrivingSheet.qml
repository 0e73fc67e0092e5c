import QtQuick

// The arriving sheet, made when a test asks, so that the test can write to it right after.
Loader {
    width: 200
    height: 100
    active: false
    source: "ArrivingSheet.qml"
}
