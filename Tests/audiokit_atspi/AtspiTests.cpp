// The kit's fader read and adjusted by a screen reader in another process: a pyatspi script finds the
// slider, reads its role, name and value and runs its increase action, while this program shows it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QTest>

#include "frame_gui/Scene.h"

namespace {

TEST(AudioFaderScreenReader, ReadsTheSliderAndIncreasesIt) {
    if (qEnvironmentVariable("QUILLMAR_ATSPI") != QStringLiteral("1"))
        GTEST_SKIP() << "the accessibility bus did not start";
    quillmar::testing::Scene scene(QStringLiteral("FaderSheet.qml"), {{"value", 0.5}});
    scene.settle(800);

    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUILLMAR_ATSPI_SCRIPT), QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(reader.waitForStarted(5000));
    // The reader asks this process over the bus: the event loop keeps answering until it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 90000))
        << "the reader never finished";
    const QByteArray out = reader.readAllStandardOutput();
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    ASSERT_FALSE(result.isEmpty()) << out.toStdString() << reader.readAllStandardError().toStdString();
    ASSERT_FALSE(result.contains("error")) << out.toStdString();

    EXPECT_EQ(result.value("role").toString(), QStringLiteral("slider")) << out.toStdString();
    EXPECT_EQ(result.value("name").toString(), QStringLiteral("Gain"));
    EXPECT_DOUBLE_EQ(result.value("value").toDouble(), 0.5);
    EXPECT_EQ(result.value("children").toInt(), 0);
    EXPECT_TRUE(result.value("invoked").toBool()) << out.toStdString();
    EXPECT_NEAR(scene.root()->property("value").toDouble(), 0.51, 1e-9) << "the caller's value moved";
}

}  // namespace
