// The stage piano read by a screen reader in another process: a pyatspi script lists the piano's keys with
// their names, roles and extents, plays F♯4 through its "Play as my answer" action and reads the panel's
// status, while this program runs the performance desk in a real window.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "frame_gui/Scene.h"
#include "support/atspi/Reader.h"
#include "support/StageDeskTest.h"

namespace quillmar::learning {
namespace {

class ScreenReader : public quillmar::testing::StageDeskTest {};

TEST_F(ScreenReader, ListsTheNamedKeysAndPlaysTheAnswer) {
    if (qEnvironmentVariable("QUILLMAR_ATSPI") != QStringLiteral("1"))
        GTEST_SKIP() << "the accessibility bus did not start";
    language(true);
    studio->openPractice();
    ASSERT_TRUE(studio->practice());
    auto scene = show();
    scene->settle(800);

    quillmar::testing::ReaderOutput got;
    ASSERT_NO_FATAL_FAILURE(quillmar::testing::readThisProcess(QStringLiteral(QUILLMAR_ATSPI_SCRIPT), got));
    const QByteArray& out = got.text;
    const QJsonObject& result = got.json;

    const QJsonArray keys = result.value("keys").toArray();
    ASSERT_EQ(keys.size(), 25) << out.toStdString();
    const QStringList names{"C", "C♯", "D", "D♯", "E", "F", "F♯", "G", "G♯", "A", "A♯", "B"};
    for (int i = 0; i < keys.size(); ++i) {
        const QJsonObject key = keys[i].toObject();
        const QString name = key.value("name").toString();
        const int pitch = 60 + i;
        EXPECT_TRUE(name.startsWith(names[pitch % 12] + QString::number(pitch / 12 - 1) + ", ")) << name.toStdString();
        EXPECT_TRUE(name.contains(", key ")) << name.toStdString();
        EXPECT_EQ(key.value("role").toString(), QStringLiteral("push button")) << name.toStdString();
        const QJsonArray box = key.value("extents").toArray();
        ASSERT_EQ(box.size(), 4) << name.toStdString();
        EXPECT_GT(box[2].toInt(), 0) << name.toStdString();
        EXPECT_GT(box[3].toInt(), 0) << name.toStdString();
        EXPECT_TRUE(key.value("actions").toArray().contains(QStringLiteral("Play as my answer"))) << name.toStdString();
    }
    EXPECT_TRUE(keys[1].toObject().value("name").toString().startsWith(QStringLiteral("C♯4, Do sharp")));
    // Lower keys first, left to right.
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_GE(keys[i].toObject().value("extents").toArray()[0].toInt(),
                  keys[i - 1].toObject().value("extents").toArray()[0].toInt() - 1);

    EXPECT_TRUE(result.value("invoked").toBool());
    EXPECT_EQ(studio->practice()->matched, 1);
    EXPECT_TRUE(result.value("status").toArray().contains(QStringLiteral("Play note 2 when ready.")))
        << out.toStdString();
}

}  // namespace
}  // namespace quillmar::learning
