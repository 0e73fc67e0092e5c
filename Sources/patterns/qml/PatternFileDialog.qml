import QtQuick
import QtQuick.Dialogs
import Quillmar.Frame
import Quillmar.Studio

// The open panel for pattern files: any file may be chosen; the panel checks what it reads.
StudioFileDialog3 {
    signal chosen(url file)
    fileMode: FileDialog.OpenFile
    title: StudioLanguage.english ? "Open pattern file" : "打开片段文件"
    nameFilters: [(StudioLanguage.english ? "Pattern files" : "片段文件") + " (*.strudel *.txt *.js)",
                  (StudioLanguage.english ? "All files" : "所有文件") + " (*)"]
    onAccepted: chosen(selectedFile)
}
