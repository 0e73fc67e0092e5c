// The performance desk over a real stage on a fake sound server: the studio is made showing the desk
// rather than the arrangement, its mix 100,000 frames on, the first track chosen. `show` puts the test
// program's desk sheet over it in an offscreen window, `showSheet` any other of its sheets. The including
// program defines QUILLMAR_GUI_QML, the folder of those sheets.
#pragma once

#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "stage/StageFixture.h"

namespace quillmar::testing {

class StageDeskTest : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio;

    void SetUp() override {
        studio = make();
        studio->setProducing(false);
        advance(*studio, 100'000);
        studio->select(0, 0);
    }

    // `properties` are the sheet's, besides the studio; `ms` lets its bindings and images settle.
    std::unique_ptr<Scene> showSheet(const QString& sheet, QVariantMap properties, int ms) {
        properties.insert(QStringLiteral("studio"), QVariant::fromValue<QObject*>(studio.get()));
        auto shown = std::make_unique<Scene>(sheet, properties);
        shown->settle(ms);
        return shown;
    }

    std::unique_ptr<Scene> show(QSize size = {1280, 800}, const QString& skin = QStringLiteral("candy")) {
        return showSheet(QStringLiteral("Desk.qml"),
                         {{QStringLiteral("skinName"), skin},
                          {QStringLiteral("width"), size.width()},
                          {QStringLiteral("height"), size.height()}},
                         200);
    }

    // The interface and the stage speak one language, as the studio's language control sets them.
    void language(bool english) {
        frame::StudioLanguage::shared().setEnglish(english);
        studio->setEnMode(english);
    }
};

}  // namespace quillmar::testing
