/*
 * Checks the switch between Chinese and English. StudioLanguage starts from the stored Boolean
 * under "english" or, without one, from the list of preferred languages, and sets the process-wide
 * Lang to match, which tr2 then follows. Later changes go to Lang, the store and the listeners.
 * Its lookups are told the language as an argument.
 */
#include <gtest/gtest.h>

#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// Constructing a StudioLanguage already changes the process-wide language, so each test here puts
// the earlier one back when it ends.
struct LanguageScope {
    bool before = Lang::english();
    ~LanguageScope() { Lang::setEnglish(before); }
};

}  // namespace

TEST(StudioLanguage, StartsFromTheStoredChoiceElseTheSystemLanguage) {
    LanguageScope scope;
    struct Case {
        const char* name;
        platform::Defaults::Map stored;
        QStringList languages;
        bool english;
    };
    // Only the first preferred language decides: "en-US" followed by "zh-CN" is English. A first
    // entry starting with "zh" gives Chinese; "ja", "yue" and an empty list give English.
    const Case cases[] = {
        {"zh-Hant-TW", {}, {"zh-Hant-TW", "en-US"}, false},
        {"en-US", {}, {"en-US", "zh-CN"}, true},
        {"ja", {}, {"ja"}, true},
        {"yue", {}, {"yue"}, true},
        {"no preferred language", {}, {}, true},
        {"stored false wins over English", {{"english", false}}, {"en-US"}, false},
        {"stored true wins over Chinese", {{"english", true}}, {"zh-CN"}, true},
        {"a stored text counts as absent", {{"english", std::string("yes")}}, {"zh-CN"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaults defaults(c.stored);
        StudioLanguage language(defaults, c.languages);
        EXPECT_EQ(language.english(), c.english);
        EXPECT_EQ(Lang::english(), c.english);  // tr2 follows the switch
        EXPECT_EQ(defaults.stored(), c.stored);  // the fallback is registered, never stored
    }
}

TEST(StudioLanguage, SettingTwiceNotifiesOnceAndWritesTwice) {
    LanguageScope scope;
    platform::MemoryDefaults defaults;
    StudioLanguage language(defaults, {"zh-CN"});
    int heard = 0;
    QObject::connect(&language, &StudioLanguage::englishChanged, [&] { ++heard; });

    language.setEnglish(true);
    defaults.remove("english");  // a window's own binding of the setting changed it meanwhile
    // The language is the same as before, so nobody is notified, but the value has to be written
    // again. If it were skipped as equal, the key would still be missing and the lookup below
    // would throw.
    language.setEnglish(true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(std::get<bool>(defaults.stored().at("english")), true);
    EXPECT_TRUE(Lang::english());
    EXPECT_STREQ(tr2("取消", "Cancel"), "Cancel");

    language.setEnglish(false);
    EXPECT_EQ(heard, 2);
    EXPECT_FALSE(Lang::english());

    // A failed store still switches the interface for this run.
    defaults.failWrites(true);
    language.setEnglish(true);
    EXPECT_TRUE(language.english());
    EXPECT_EQ(heard, 3);
}

TEST(StudioLanguage, LooksUpWholeTextsOnlyInEnglish) {
    LanguageScope scope;
    platform::MemoryDefaults defaults;
    StudioLanguage language(defaults, {"zh-CN"});
    // The flag decides and not the current language, which is Chinese here. Only a whole text
    // matches: one trailing space is enough to miss the table, and a text that is not found comes
    // back unchanged.
    EXPECT_EQ(language.label("未命名作品", true), "Untitled");
    EXPECT_EQ(language.label("未命名作品", false), "未命名作品");
    EXPECT_EQ(language.label("未命名作品 ", true), "未命名作品 ");
    EXPECT_EQ(language.label("不在表里", true), "不在表里");
    EXPECT_EQ(language.status("已取消", true), "Cancelled");
    EXPECT_EQ(language.pick("取消", "Cancel", true), "Cancel");
}
