#include "ideas/IdeaViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::ideas {

void registerIdeaViews() {
    // `library`: the plug-in folder, empty for the user's own; `preview`: a function the panel calls
    // with the chosen plug-in as plug-in JSON.
    frame::ViewRegistry3::shared().add(QStringLiteral("PluginPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Ideas/PluginPanel3.qml")),
                                       {{"library", "string"}, {"ready", "bool"}, {"preview", "var"}});
}

}  // namespace quillmar::ideas
