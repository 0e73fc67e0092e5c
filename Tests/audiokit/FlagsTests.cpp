/*
 * Checks two objects that announce their changes, a transparency flag and the summary texts, by
 * altering their inputs and comparing both the value read back and the number of signals a spy
 * caught.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "audiokit/AudioTexts3.h"
#include "frame/ReduceTransparency3.h"
#include "frame/StudioLanguage.h"
#include "frame/fake/FakeTransparencySource3.h"
#include "support/Screens.h"

namespace frame = quillmar::frame;

namespace {

TEST(ReduceTransparency, FollowsTheDesktopAndIsOffWhenUnreadable) {
    auto owned = std::make_unique<frame::FakeTransparencySource3>();
    // Taken before the move, because flag owns the source afterwards and owned is empty.
    frame::FakeTransparencySource3* source = owned.get();
    frame::ReduceTransparency3 flag(std::move(owned));
    QSignalSpy changed(&flag, &frame::ReduceTransparency3::changed);
    EXPECT_FALSE(flag.opaque());
    source->set(true);
    EXPECT_TRUE(flag.opaque());
    source->set(true);
    EXPECT_EQ(changed.count(), 1) << "no signal without a change";
    // An empty optional turns a flag that was on back to off; the null source below reads as off
    // too.
    source->set(std::nullopt);
    EXPECT_FALSE(flag.opaque());
    frame::ReduceTransparency3 none(nullptr);
    EXPECT_FALSE(none.opaque());
}

TEST(AudioTexts, TheQmlSummaryFollowsItsFactsAndTheLanguage) {
    quillmar::testing::English english(true);
    quillmar::audiokit::AudioTexts3 texts;
    auto patch = quillmar::routing::LoopPatch3::standard();
    texts.setPatch(&patch);
    QSignalSpy changed(&texts, &quillmar::audiokit::AudioTexts3::summaryChanged);
    EXPECT_EQ(texts.summary(), "Ready");
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(texts.summary(), "准备就绪");
    texts.setPlaybackPane(true);
    EXPECT_EQ(texts.summary(), "0 个应用");
    texts.setIdle(false);
    EXPECT_EQ(texts.summary(), "0 个应用 · 正在采集");
    // One signal each for the language, the pane and the idle change. The patch was set before the
    // spy existed.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(texts.busName("Mix 2", true), "Mix 2");
    // The language is still Chinese here, so the second argument alone decides whether the name is
    // kept or translated.
    EXPECT_EQ(texts.busName("Mix 2", false), "混音 2");
}

}  // namespace
