/*
 * Checks undo and redo for settings at two levels. PreferenceHistory3::track wraps a binding so
 * that a write which changes the value is passed on and also recorded; step(false) goes back and
 * step(true) goes forward. TrackedSetting3 puts the same recording on top of a key in a defaults
 * store and first checks that the value fits the setting's kind. Several settings can share one
 * history, which then undoes their changes in reverse order of writing.
 */
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "core/Lang.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioSkin.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// The language is shared by the whole process, so it is put back when the scope ends. before is
// initialised ahead of the constructor's body and therefore holds the language from before the
// switch.
struct LanguageScope {
    bool before = Lang::english();
    explicit LanguageScope(bool english) { Lang::setEnglish(english); }
    ~LanguageScope() { Lang::setEnglish(before); }
};

}  // namespace

TEST(PreferenceHistory, TrackedWritesBecomeStepsAndEqualWritesNothing) {
    PreferenceHistory3 history;
    int value = 1;
    int writes = 0;
    // Captures both counters by reference. writes counts the calls that reach the underlying
    // setter, which shows whether an equal value was stopped before it.
    Binding3<int> raw{[&] { return value; }, [&](const int& v) { value = v; ++writes; }};
    Binding3<int> tracked = history.track(raw);

    tracked.set(1);  // same value
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(history.canUndo());

    tracked.set(2);
    tracked.set(3);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(history.commands().ledger.past.size(), 2u);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    history.step(false);
    EXPECT_EQ(value, 2);
    history.step(false);
    EXPECT_EQ(value, 1);
    // Stepping past the oldest entry must leave both the value and the redo side alone.
    history.step(false);  // nothing left
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());

    history.step(true);
    EXPECT_EQ(value, 2);
    history.step(true);
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(history.canRedo());
    // Restoring never records: the ledger holds the two steps, now all behind.
    EXPECT_EQ(history.commands().ledger.past.size(), 2u);

    // A new change after an undo ends redo.
    history.step(false);
    tracked.set(9);
    EXPECT_FALSE(history.canRedo());
    // The undo had put the value at 2, and writing 9 dropped the step to 3. Going back from 9
    // therefore leads to 2.
    history.step(false);
    EXPECT_EQ(value, 2);
}

TEST(PreferenceHistory, KeepsAtMostFortySteps) {
    PreferenceHistory3 history;
    int value = 0;
    Binding3<int> tracked = history.track(Binding3<int>{[&] { return value; }, [&](const int& v) { value = v; }});
    for (int i = 1; i <= 45; ++i) tracked.set(i);
    EXPECT_EQ(history.commands().ledger.past.size(), 40u);
    for (int i = 0; i < 50; ++i) history.step(false);
    // Of the 45 steps the oldest five are dropped. The oldest one kept goes from 5 to 6, so undo
    // stops at 5 however often it is asked.
    EXPECT_EQ(value, 5);
}

TEST(PreferenceHistory, TargetIsTitledAndHoldsTheHistoryWeakly) {
    LanguageScope english(true);
    // On the heap so that it can be deleted below while a target and a tracked binding still refer
    // to it.
    auto* history = new PreferenceHistory3;
    int value = 0;
    Binding3<int> tracked = history->track(Binding3<int>{[&] { return value; }, [&](const int& v) { value = v; }});
    tracked.set(4);

    document::EditTarget3 t = history->target();
    EXPECT_EQ(t.undoTitle, "Undo setting");
    EXPECT_EQ(t.redoTitle, "Redo setting");
    EXPECT_TRUE(t.canUndo);
    EXPECT_FALSE(t.canRedo);
    t.step(false);
    EXPECT_EQ(value, 0);

    Lang::setEnglish(false);
    document::EditTarget3 chinese = history->target();
    EXPECT_EQ(chinese.undoTitle, "撤销设置");
    EXPECT_EQ(chinese.redoTitle, "重做设置");
    // The undo went through the earlier target, yet this one offers the redo: both act on the same
    // history.
    EXPECT_TRUE(chinese.canRedo);

    delete history;
    // A redo was available, so a step that still took effect would set value to 4.
    chinese.step(true);  // the history is gone: nothing happens
    EXPECT_EQ(value, 0);
    tracked.set(7);  // still writes, records nowhere
    EXPECT_EQ(value, 7);
}

TEST(TrackedSetting, SkinChangeIsUndoneAndRedoneThroughTheSettingsHistory) {
    platform::MemoryDefaults defaults;
    PreferenceHistory3 history;
    TrackedSetting3 skin(defaults, "quillmar.studio.skin", TrackedSetting3::Kind::skin, "candy", &history);
    // A second setting on the same key and without a history. It learns of changes only through
    // the store they share.
    TrackedSetting3 reader(defaults, "quillmar.studio.skin", TrackedSetting3::Kind::skin, "candy");
    int heard = 0;
    QObject::connect(&reader, &TrackedSetting3::valueChanged, [&] { ++heard; });

    EXPECT_EQ(skin.value().toString(), "candy");
    skin.setValue(QString("sky"));
    EXPECT_EQ(reader.value().toString(), "sky");
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(history.canUndo());

    // Compared with the current value before anything is written, so the listener is not called
    // either.
    skin.setValue(QString("sky"));  // the same skin again records nothing
    EXPECT_EQ(history.commands().ledger.past.size(), 1u);
    EXPECT_EQ(heard, 1);

    // The undo goes through the store like any other write, so the second setting hears it and its
    // count rises to 2.
    history.target().step(false);
    EXPECT_EQ(skin.value().toString(), "candy");
    EXPECT_EQ(heard, 2);
    history.target().step(true);
    EXPECT_EQ(skin.value().toString(), "sky");
    EXPECT_EQ(std::get<std::string>(defaults.stored().at("quillmar.studio.skin")), "sky");
}

TEST(TrackedSetting, ReadsBadStoredValuesAsTheFallbackAndRefusesBadWrites) {
    platform::MemoryDefaults defaults(platform::Defaults::Map{
        {"quillmar.studio.skin", std::string("Candy")},  // not a raw value: case matters
        {"studio.showTips", std::string("yes")},          // not a Boolean
        {"studio.count", 2.5},                            // not an integer
    });
    PreferenceHistory3 history;
    TrackedSetting3 skin(defaults, "quillmar.studio.skin", TrackedSetting3::Kind::skin, "candy", &history);
    TrackedSetting3 tips(defaults, "studio.showTips", TrackedSetting3::Kind::boolean, true, &history);
    TrackedSetting3 count(defaults, "studio.count", TrackedSetting3::Kind::integer, 3, &history);
    EXPECT_EQ(skin.value().toString(), "candy");
    EXPECT_EQ(tips.value().toBool(), true);
    EXPECT_EQ(count.value().toLongLong(), 3);

    // Wrong kinds and unknown skins change nothing and record nothing.
    skin.setValue(QString("plaid"));
    // A value of the wrong type is refused, not converted: 1.5 is not rounded and the text "4" is
    // not parsed.
    skin.setValue(7);
    tips.setValue(QString("false"));
    count.setValue(1.5);
    count.setValue(QString("4"));
    EXPECT_FALSE(history.canUndo());
    // Reading the fallback does not repair the store; the unusable text stays until a valid value
    // is written.
    EXPECT_EQ(std::get<std::string>(defaults.stored().at("quillmar.studio.skin")), "Candy");
    EXPECT_EQ(std::get<std::string>(defaults.stored().at("studio.showTips")), "yes");

    tips.setValue(false);
    count.setValue(4);
    EXPECT_EQ(std::get<bool>(defaults.stored().at("studio.showTips")), false);
    EXPECT_EQ(std::get<std::int64_t>(defaults.stored().at("studio.count")), 4);
    // Both settings record into one history, so the first step restores the count and the second
    // the tips.
    history.step(false);
    history.step(false);
    // Undo writes back the value as it read (the fallback), not the unreadable text.
    EXPECT_EQ(std::get<bool>(defaults.stored().at("studio.showTips")), true);
    EXPECT_EQ(std::get<std::int64_t>(defaults.stored().at("studio.count")), 3);
}

// A store that cannot be written keeps the change for the run (the switch shows what the person chose) and
// says so through the store, once.
TEST(TrackedSetting, AFailedStoreKeepsTheChangeForTheRunAndIsTold) {
    platform::MemoryDefaults defaults;
    PreferenceHistory3 history;
    TrackedSetting3 tips(defaults, "studio.showTips", TrackedSetting3::Kind::boolean, true, &history);
    int heard = 0;
    QObject::connect(&tips, &TrackedSetting3::valueChanged, [&] { ++heard; });
    // Stays on to the end of the test, so the undo below meets a failing store as well.
    defaults.failWrites(true);
    tips.setValue(false);
    EXPECT_EQ(tips.value().toBool(), false);
    EXPECT_EQ(heard, 1);
    // Taking the failure also clears it. The undo's write fails too, but the store has already
    // reported its trouble, so the last check finds nothing new.
    const auto failure = defaults.takeWriteFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->key, "studio.showTips");
    // Undo works on what is in memory as well.
    history.step(false);
    EXPECT_EQ(tips.value().toBool(), true);
    EXPECT_FALSE(defaults.takeWriteFailure());
}
