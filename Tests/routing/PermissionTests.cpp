// Microphone access before a run: always granted on Linux, but only ever answered later, on the event
// loop, so the caller's own state decides what the answer still means.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "core/Lang.h"
#include "routing/fake/FakeLoopPermission3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

TEST(LoopPermission, AnswersLaterThroughTheEventLoop) {
    struct Case {
        const char* name;
        std::unique_ptr<LoopPermission3> permission;
        bool granted;
    };
    Case cases[] = {{"Linux", LoopPermission3::standard(), true},
                    {"refusing fake", std::make_unique<FakeLoopPermission3>(false), false},
                    {"granting fake", std::make_unique<FakeLoopPermission3>(true), true}};
    for (auto& c : cases) {
        std::optional<bool> answer;
        c.permission->request([&](bool granted) { answer = granted; });
        EXPECT_FALSE(answer.has_value()) << c.name << ": answered within the call";
        QCoreApplication::processEvents();
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(*answer, c.granted) << c.name;
    }
}

TEST(LoopPermission, TheRefusalSpeaksTheInterfaceLanguage) {
    EXPECT_EQ(LoopPermission3::refusedText(), "请允许访问麦克风。");
    Lang::setEnglish(true);
    EXPECT_EQ(LoopPermission3::refusedText(), "Allow microphone access in System Settings.");
    Lang::setEnglish(false);
}

}  // namespace
