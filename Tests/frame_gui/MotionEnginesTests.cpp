// The motion table as several engines see it: the program makes a fresh engine for windows and panels
// while others still live, and takes them down in any order.
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "Scene.h"
#include "frame/MotionTable3.h"

using quillmar::frame::MotionTable3;
using quillmar::testing::sheetPath;

namespace {

// The sheet is owned here but the motion table is a plain pointer that this struct does not
// delete. It stays null if the sheet fails to build or holds another type, and must not be used
// once its engine is gone.
struct Made {
    std::unique_ptr<QObject> sheet;
    MotionTable3* motion = nullptr;
};

// A press, a handle and the engine's own motion table.
Made make(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillmar.Frame\n"
                      "Item { property QtObject motion: Motion3\n"
                      "       StudioPress3 { width: 10; height: 10 }\n"
                      "       Handle3 { objectName: \"handle\"; active: true; width: 10; height: 10 } }",
                      QUrl::fromLocalFile(sheetPath(QStringLiteral("MadeInTest.qml"))));
    Made made;
    made.sheet.reset(component.create());
    // The fatal assertions need a function returning void, so errors are recorded without leaving,
    // and callers check motion for null.
    for (const auto& e : component.errors()) ADD_FAILURE() << e.toString().toStdString();
    if (made.sheet) made.motion = qobject_cast<MotionTable3*>(made.sheet->property("motion").value<QObject*>());
    return made;
}

// Reads the scale of the handle's first visual child; -1 stands for a missing handle or one
// without children, so it cannot pass for the expected 1.0.
double handleScale(QObject* sheet) {
    auto* handle = sheet->findChild<QQuickItem*>(QStringLiteral("handle"));
    return handle && !handle->childItems().isEmpty() ? handle->childItems().first()->scale() : -1;
}

}  // namespace

TEST(MotionEngines, EachEngineHasATableOfItsOwnThatFollowsTheSharedOneWhicheverEngineGoesFirst) {
    // The shared table lives for the whole process, so the test sets a known state first and
    // returns to it near the end.
    MotionTable3::shared()->setReduced(false);
    auto first = std::make_unique<QQmlEngine>();
    first->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlEngine second;
    second.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Made a = make(*first);
    Made b = make(second);
    ASSERT_TRUE(a.motion && b.motion);
    EXPECT_EQ(qmlEngine(a.motion), first.get());
    EXPECT_EQ(qmlEngine(b.motion), &second) << "the second engine's table belongs to another engine";

    // The sheet goes before the engine that made it. From here on a.motion must not be read.
    a.sheet.reset();
    first.reset();
    Made later = make(second);
    ASSERT_TRUE(later.motion);
    EXPECT_EQ(qmlEngine(later.motion), &second);
    // The switch comes after the later sheet was made, so its table and handle have to pick up a
    // change rather than a starting value.
    MotionTable3::shared()->setReduced(true);
    EXPECT_TRUE(later.motion->reduced());
    EXPECT_DOUBLE_EQ(handleScale(later.sheet.get()), 1.0) << "a handle made after the first engine went ignores reduced motion";
    MotionTable3::shared()->setReduced(false);
    // This table was made while the first engine still lived, and it has to keep following after
    // that engine is gone.
    EXPECT_FALSE(b.motion->reduced());
}
