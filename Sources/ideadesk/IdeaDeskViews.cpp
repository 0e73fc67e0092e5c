#include "ideadesk/IdeaDeskViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::ideadesk {

void registerIdeaDeskViews() {
    // The window's loop card starts the editor at bar 0 for one bar; the editor loads the desk's own range.
    frame::ViewRegistry3::shared().add(QStringLiteral("LoopEditor3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/IdeaDesk/LoopEditor3.qml")),
                                       {{"view", "var"}, {"desk", "var"}, {"first", "int"}, {"count", "int"}});
}

}  // namespace quillmar::ideadesk
