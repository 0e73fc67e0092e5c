// The kit's fader read and adjusted by a screen reader in another process: a pyatspi script finds the
// slider, reads its role, name and value and runs its increase action, while this program shows it.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "frame_gui/Scene.h"
#include "support/atspi/Reader.h"

namespace {

TEST(AudioFaderScreenReader, ReadsTheSliderAndIncreasesIt) {
    if (qEnvironmentVariable("QUILLMAR_ATSPI") != QStringLiteral("1"))
        GTEST_SKIP() << "the accessibility bus did not start";
    quillmar::testing::Scene scene(QStringLiteral("FaderSheet.qml"), {{"value", 0.5}});
    scene.settle(800);

    quillmar::testing::ReaderOutput got;
    ASSERT_NO_FATAL_FAILURE(quillmar::testing::readThisProcess(QStringLiteral(QUILLMAR_ATSPI_SCRIPT), got));
    const QByteArray& out = got.text;
    const QJsonObject& result = got.json;

    EXPECT_EQ(result.value("role").toString(), QStringLiteral("slider")) << out.toStdString();
    EXPECT_EQ(result.value("name").toString(), QStringLiteral("Gain"));
    EXPECT_DOUBLE_EQ(result.value("value").toDouble(), 0.5);
    EXPECT_EQ(result.value("children").toInt(), 0);
    EXPECT_TRUE(result.value("invoked").toBool()) << out.toStdString();
    EXPECT_NEAR(scene.root()->property("value").toDouble(), 0.51, 1e-9) << "the caller's value moved";
}

}  // namespace
