// A call at a window's next whole frame runs once, at the swap of the first frame whose scene was taken
// after the call (so that frame shows what was made before it), and never for a window that is gone.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <memory>

#include "frame/NextFrame.h"
#include "support/Patience.h"

using quillmar::frame::atNextFrame;

TEST(NextFrame, RunsOnceAtTheSwapOfTheFirstFrameTakenAfterTheCall) {
    std::atomic<int> syncs{0}, swaps{0}, calls{0}, syncsAtCall{-1}, swapsAtCall{-1};
    QQuickWindow window;
    window.resize(120, 80);
    // Connected first, so each count already holds the frame the call runs at.
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] { ++syncs; }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++swaps; }, Qt::DirectConnection);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quillmar::testing::patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return swaps.load() >= 1; }, quillmar::testing::patience));

    // An item made now, then the call: the frame it runs at has taken the scene since.
    auto* item = new QQuickItem(window.contentItem());
    item->setSize({10, 10});
    const int syncsBefore = syncs.load();
    atNextFrame(&window, [&] {
        syncsAtCall = syncs.load();
        swapsAtCall = swaps.load();
        ++calls;
    });
    window.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.load() == 1; }, quillmar::testing::patience));
    EXPECT_GT(syncsAtCall.load(), syncsBefore);
    EXPECT_EQ(swapsAtCall.load(), syncsAtCall.load());  // at that frame's own swap

    // Later frames call nothing more.
    const int swapsThen = swaps.load();
    for (int i = 0; i < 3; ++i) {
        window.update();
        const int target = swapsThen + i + 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return swaps.load() >= target; }, quillmar::testing::patience));
    }
    EXPECT_EQ(calls.load(), 1);
}

TEST(NextFrame, NoWindowOrAGoneWindowCallsNothing) {
    int calls = 0;
    atNextFrame(nullptr, [&] { ++calls; });
    {
        auto window = std::make_unique<QQuickWindow>();
        atNextFrame(window.get(), [&] { ++calls; });
        atNextFrame(window.get(), {});
    }
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
}
