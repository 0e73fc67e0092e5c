#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace quillmar::ideas {
class IdeaSession3;
}
namespace quillmar::platform {
class LanguageModel3;
}

namespace quillmar::ideadesk {

// Registers "IdeaDesk3" and "LoopEditor3" in the frame's view registry.
void registerIdeaDeskViews();

// What the views make of their hosts' objects, for QML.
class IdeaDeskViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // An ideas desk over the stage `studio` and its project desk `desk`, owned by `owner`; null for
    // anything else.
    Q_INVOKABLE QObject* make(QObject* studio, QObject* desk, QObject* owner) const;

    // Makes the idea session of each ideas desk made here; empty (the program's case) for the real one.
    // Tests hand in sessions on their own renderer and player.
    static std::function<std::unique_ptr<ideas::IdeaSession3>()>& sessions();
    // The on-device model each ideas desk made here asks; empty (the system's) for the real one.
    static std::shared_ptr<platform::LanguageModel3>& model();
};

}  // namespace quillmar::ideadesk
