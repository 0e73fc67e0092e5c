// A sheet of a test program's QML over a real desk, in an offscreen window, and the model of the view it
// hosts: the sheet's "host" item holds the view as `item`, and the view publishes its model as `state`.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariantMap>

#include "desk/Desk3.h"
#include "support/Patience.h"

namespace quillmar::testing {

template <class State>
struct DeskSheet {
    QQuickView view;
    State* state = nullptr;  // null when the sheet or its view did not load

    // `sheet` is the QML file's path; `properties` are the sheet's, besides the desk.
    DeskSheet(const QString& sheet, desk::Desk3& desk, QVariantMap properties) {
        properties.insert(QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk));
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        view.setInitialProperties(properties);
        view.setSource(QUrl::fromLocalFile(sheet));
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        view.show();
        QTest::qWait(300);
        // A view that loads publishes its model once it is made, however long a busy machine takes.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            if (QQuickItem* item = hosted()) state = item->property("state").template value<State*>();
            return state != nullptr;
        }, patience)) << "the sheet " << sheet.toStdString() << " never published its view's model";
    }

    DeskSheet(const DeskSheet&) = delete;
    DeskSheet& operator=(const DeskSheet&) = delete;

    // Runs the events until the view has drawn a frame asked for now, so that every repaint asked for before
    // is done; false when none comes.
    bool drawn() {
        QCoreApplication::processEvents();
        bool swapped = false;
        const auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        view.update();
        const bool done = QTest::qWaitFor([&] { return swapped; }, patience);
        QObject::disconnect(c);
        return done;
    }

    // The view the sheet hosts, or null.
    QQuickItem* hosted() const {
        QQuickItem* root = view.rootObject();
        QQuickItem* host = root ? root->findChild<QQuickItem*>(QStringLiteral("host")) : nullptr;
        return host ? host->property("item").template value<QQuickItem*>() : nullptr;
    }
};

}  // namespace quillmar::testing
