#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <string>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/ViewRegistry3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "rigs/BlueprintCanvas3.h"
#include "rigs/BlueprintEditor3.h"
#include "stage/Studio.h"
#include "support/Screens.h"

namespace quillmar::rigs {
namespace {

// A stage of its own on a fake sound server, its sheet showing the blueprint.
struct StageOnFake {
    platform::FakeAudio server;
    platform::TemporaryFolder folder{"blueprint-view"};
    platform::MemoryDefaults defaults;
    std::unique_ptr<stage::Studio> studio;

    explicit StageOnFake(GuitarRig rig = GuitarRig::crunch()) {
        stage::StageEnvironment env;
        env.audio = &server;
        env.timer = false;
        env.ownershipFolder = folder.path() / "ownership";
        studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
        Song song;
        song.rig = std::move(rig);
        studio->setSong(song);
        studio->setSheet("blueprint");
    }
};

struct Shown {
    QQuickView view;
    QQuickItem* item = nullptr;

    Shown(const char* skin, const QString& name, const QVariantMap& props, int width, int height) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, height);
        view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("props"), props}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_RIGS_QML "/Host.qml")));
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        view.show();
        settle(300);
        auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
        if (host) item = host->property("item").value<QQuickItem*>();
    }
    void settle(int ms = 120) { QTest::qWait(ms); }
    // The first visible item of that name under `from` (the view's item by default).
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) const {
        return search(from ? from : item, name);
    }
    static QQuickItem* search(QQuickItem* at, const QString& name) {
        if (!at || !at->isVisible()) return nullptr;
        if (at->objectName() == name) return at;
        for (QQuickItem* child : at->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }
    QQuickItem* blueprint() const { return item && item->objectName() == QStringLiteral("Blueprint") ? item : find(QStringLiteral("Blueprint")); }
    BlueprintEditor3* editor() const {
        QQuickItem* b = blueprint();
        return b ? b->property("editor").value<BlueprintEditor3*>() : nullptr;
    }
    QPoint centre(QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(target));
        settle();
    }
    void drag(QPoint from, QPoint to, int steps = 8) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(&view, from + (to - from) * i / steps);
            QTest::qWait(10);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        settle();
    }
};

QVariantMap stageProps(stage::Studio& studio) {
    return {{QStringLiteral("studio"), QVariant::fromValue<QObject*>(&studio)},
            {QStringLiteral("desk"), QVariant::fromValue<QObject*>(nullptr)}};
}

TEST(BlueprintView, IsRegisteredAndShowsTheRigOverTheStage) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("Blueprint")));
    StageOnFake stage;
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    ASSERT_NE(shown.blueprint(), nullptr);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rig(), GuitarRig::crunch());
    EXPECT_GT(editor->viewport().width, 0);
    for (const std::string& key : editor->ids()) {
        const char* kind = key == "in" || key == "out" ? "terminal." : "card.";
        EXPECT_NE(shown.find(QString::fromLatin1(kind) + QString::fromStdString(key)), nullptr) << key;
    }
}

// Every look the editor has: overview, cards open with a cable selected, and the folded toolbar, in
// three skins and both languages.
TEST(BlueprintView, ScreensInEverySkinAndLanguage) {
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (const bool english : {false, true}) {
            StageOnFake stage(GuitarRig::parallel());
            stage.studio->setEnMode(english);
            testing::English language(english);
            const QString suffix = QStringLiteral("%1-%2").arg(QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh"));
            {
                Shown shown(skin, QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
                BlueprintEditor3* editor = shown.editor();
                ASSERT_NE(editor, nullptr);
                editor->setReduced(true);
                editor->magnify(0.5);
                shown.settle();
                EXPECT_NE(shown.find(QStringLiteral("overview.in")), nullptr);
                EXPECT_EQ(shown.find(QStringLiteral("terminal.in")), nullptr);
                const QImage overview = shown.view.grabWindow();
                EXPECT_GT(quillmar::testing::colours(overview), 20);
                quillmar::testing::save(overview, QStringLiteral("blueprint-overview-") + suffix);
                editor->magnify(1.5);
                editor->select(QString::fromStdString(editor->rig().pedals[1].name()));
                shown.settle();
                EXPECT_NE(shown.find(QStringLiteral("terminal.in")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("dial.0")), nullptr);
                quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("blueprint-open-") + suffix);
                // A selected cable closes the card and shows its controls.
                editor->selectCable(1);
                shown.settle();
                EXPECT_EQ(shown.find(QStringLiteral("dial.0")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("blueprint.gain")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("blueprint.cut")), nullptr);
                quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("blueprint-cable-") + suffix);
                editor->magnify(1);
                editor->leave();
            }
            Shown narrow(skin, QStringLiteral("Blueprint"), stageProps(*stage.studio), 560, 620);
            ASSERT_NE(narrow.blueprint(), nullptr);
            EXPECT_EQ(narrow.blueprint()->property("tools").toInt(), 3);
            EXPECT_NE(narrow.find(QStringLiteral("blueprint.layout")), nullptr);
            EXPECT_EQ(narrow.find(QStringLiteral("blueprint.redo")), nullptr);
            quillmar::testing::save(narrow.view.grabWindow(), QStringLiteral("blueprint-folded-") + suffix);
        }
    }
}

}  // namespace
}  // namespace quillmar::rigs
