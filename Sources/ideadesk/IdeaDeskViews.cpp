/*
 * Registers two QML pages in the shared view registry and builds the object behind the ideas desk
 * from the plain QObject pointers that QML passes. Two function-local statics hold an optional
 * session maker and an optional model. make reads both at the moment of the call, so a replacement
 * has to be set before the desk is made.
 */
#include "ideadesk/IdeaDeskViews.h"

#include <QUrl>

#include "desk/Desk3.h"
#include "frame/ViewRegistry3.h"
#include "ideadesk/IdeaDesk3.h"
#include "platform/model/LanguageModel3.h"
#include "stage/Studio.h"

namespace quillmar::ideadesk {

void registerIdeaDeskViews() {
    auto& views = frame::ViewRegistry3::shared();
    views.add(QStringLiteral("IdeaDesk3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/IdeaDesk/IdeaDesk3.qml")),
              {{"studio", "var"}, {"desk", "var"}});
    // The window's loop card starts the editor at bar 0 for one bar; the editor loads the desk's own range.
    views.add(QStringLiteral("LoopEditor3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/IdeaDesk/LoopEditor3.qml")),
              {{"view", "var"}, {"desk", "var"}, {"first", "int"}, {"count", "int"}});
}

QObject* IdeaDeskViews::make(QObject* studio, QObject* desk, QObject* owner) const {
    auto* stage = qobject_cast<stage::Studio*>(studio);
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    if (!stage || !projectDesk) return nullptr;
    // An empty maker becomes a null session here, since calling an empty std::function throws.
    return new IdeaDesk3(*stage, *projectDesk, model(), sessions() ? sessions()() : nullptr, owner);
}

std::function<std::unique_ptr<ideas::IdeaSession3>()>& IdeaDeskViews::sessions() {
    static std::function<std::unique_ptr<ideas::IdeaSession3>()> maker;
    return maker;
}

std::shared_ptr<platform::LanguageModel3>& IdeaDeskViews::model() {
    static std::shared_ptr<platform::LanguageModel3> shared;
    return shared;
}

}  // namespace quillmar::ideadesk
