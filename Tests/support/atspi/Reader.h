#pragma once

// Runs a reader script of this folder's kind (python3 SCRIPT PID, printing one JSON object) against this
// very process while its event loop keeps answering the accessibility bus.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest/QTest>

namespace quillmar::testing {

struct ReaderOutput {
    QByteArray text;
    QJsonObject json;
};

// Fails the test when the script cannot start, never ends, prints no JSON object or reports an error.
inline void readThisProcess(const QString& script, ReaderOutput& got) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(reader.waitForStarted(5000));
    // The reader asks this process over the bus: the event loop keeps answering until it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 90000))
        << "the reader never finished";
    got.text = reader.readAllStandardOutput();
    got.json = QJsonDocument::fromJson(got.text).object();
    ASSERT_FALSE(got.json.isEmpty()) << got.text.toStdString() << reader.readAllStandardError().toStdString();
    ASSERT_FALSE(got.json.contains("error")) << got.text.toStdString();
}

}  // namespace quillmar::testing
