/*
 * Adds one QML page from the program's resources to the shared view registry, with three
 * parameters of any type.
 */
#include "rigs/RigViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::rigs {

void registerRigViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Blueprint"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Rigs/Blueprint.qml")),
                                       {{"studio", "var"}, {"desk", "var"}, {"close", "var"}});
}

}  // namespace quillmar::rigs
