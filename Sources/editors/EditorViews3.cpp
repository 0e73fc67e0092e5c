#include "editors/EditorViews3.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::editors {

void registerEditorViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("NoteEdit3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Editors/NoteEdit3.qml")));
}

}  // namespace quillmar::editors
