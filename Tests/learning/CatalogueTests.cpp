/*
 * Checks the lesson catalogue: sixteen fixed lessons, their identifiers, stages and bilingual
 * texts, and the lesson suggested for a studio tab. The free functions look texts up in whatever
 * language the shared StudioLanguage holds at the call, so each test that reads a translated text
 * first sets it through a scoped guard. The last test goes through the Qt-facing object instead,
 * where a language switch has to arrive as a signal and as fresh lists.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "frame/StudioLanguage.h"
#include "learning/Lesson3.h"

namespace quillmar::learning {
namespace {

// Switches the shared language for one scope and puts the former value back on exit, even when an
// ASSERT returns early. Without the restore, the language would leak into later tests of the same
// process. Nested guards unwind in reverse, so the outermost one restores the value from before
// the test.
struct English {
    explicit English(bool english) : was(frame::StudioLanguage::shared().english()) {
        frame::StudioLanguage::shared().setEnglish(english);
    }
    ~English() { frame::StudioLanguage::shared().setEnglish(was); }
    bool was;
};

TEST(LessonCatalogue, SixteenRowsInOrderWithStagesAndTitles) {
    struct Row {
        const char* raw;
        int stage;
        const char* zh;
        const char* en;
    };
    // The position of a row is also the expected enum value, so reordering the enum or this table
    // alone fails the test.
    const Row rows[] = {
        {"listen", 1, "听第一小节", "Hear the first bar"},
        {"select", 1, "单听吉他", "Hear the guitar alone"},
        {"tone", 1, "换一种钢琴声", "Try a new piano sound"},
        {"tempo", 1, "放慢开头", "Slow the opening"},
        {"undo", 2, "撤销一步", "Undo one edit"},
        {"place", 2, "添一个音", "Add a note"},
        {"record", 2, "弹一句回应", "Play an answer"},
        {"mix", 2, "让钢琴更清楚", "Bring out the piano"},
        {"pan", 3, "把吉他移到右边", "Move the guitar to the right"},
        {"reverb", 3, "听钢琴的余音", "Hear the room"},
        {"automation", 3, "画出音量变化", "Shape the volume"},
        {"master", 3, "调整合奏音量", "Set the overall level"},
        {"pedals", 4, "调吉他效果器", "Adjust a guitar pedal"},
        {"compare", 4, "对比两套效果", "Compare two rigs"},
        {"strudel", 4, "用 Strudel 加一轨", "Add a Strudel track"},
        {"plugins", 4, "选一版钢琴乐句", "Choose a piano phrase"},
    };
    // This has to stop the test on a mismatch, because the loop runs to allLessons.size() and
    // would read past the end of a shorter table.
    ASSERT_EQ(std::size(rows), allLessons.size());
    for (std::size_t i = 0; i < allLessons.size(); ++i) {
        const Lesson3 lesson = allLessons[i];
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(static_cast<std::size_t>(lesson), i);
        EXPECT_EQ(rawValue(lesson), rows[i].raw);
        EXPECT_EQ(lessonNamed(rows[i].raw), lesson);
        EXPECT_EQ(stageNumber(lesson), rows[i].stage);
        {
            // The inner scope ends this guard before the English one starts, so both titles are
            // read in the same pass.
            English zh(false);
            EXPECT_EQ(title(lesson), rows[i].zh);
        }
        English en(true);
        EXPECT_EQ(title(lesson), rows[i].en);
    }
}

TEST(LessonCatalogue, OnlyExactIdentifiersName) {
    // Lookup is exact: case, surrounding spaces, a prefix or a missing last letter all give no
    // lesson.
    for (const char* text : {"Plugins", "", " listen", "listen ", "LISTEN", "learn.listen", "plugin"})
        EXPECT_FALSE(lessonNamed(text).has_value()) << text;
    EXPECT_EQ(lessonNamed("plugins"), Lesson3::plugins);
}

TEST(LessonCatalogue, StageNamesFollowTheBoundaries) {
    English en(true);
    EXPECT_EQ(stageName(Lesson3::mix), "Play an answer");
    EXPECT_EQ(stageName(Lesson3::pan), "Shape the sound");
    EXPECT_EQ(stageName(Lesson3::tempo), "Hear the pulse");
    EXPECT_EQ(stageName(Lesson3::plugins), "Studio explorations");
    English zh(false);
    EXPECT_EQ(stageName(Lesson3::undo), "接一句旋律");
    EXPECT_EQ(title(Lesson3::record), "弹一句回应");
    EXPECT_EQ(stageName(Lesson3::strudel), "自由探索");
}

TEST(LessonCatalogue, RelatedLessonOfEachTab) {
    struct Case {
        int tab, instrument;
        Lesson3 lesson;
    };
    // Only tab 5 is shown to depend on the instrument: 1 and 4 give pedals, 0 and -1 give tone.
    // Tabs outside the known range, such as -1, 8 and 1000, fall back to place, even with
    // instrument 4.
    const Case cases[] = {
        {5, 1, Lesson3::pedals}, {5, 4, Lesson3::pedals},    {5, 0, Lesson3::tone},   {5, -1, Lesson3::tone},
        {0, 1, Lesson3::place},  {8, 1, Lesson3::place},     {-1, 0, Lesson3::place}, {1, 1, Lesson3::automation},
        {2, 4, Lesson3::mix},    {3, 0, Lesson3::tempo},     {4, 0, Lesson3::record}, {6, 1, Lesson3::reverb},
        {7, 0, Lesson3::master}, {1000, 4, Lesson3::place},
    };
    for (const Case& c : cases) EXPECT_EQ(related(c.tab, c.instrument), c.lesson) << c.tab << "," << c.instrument;
}

TEST(LessonCatalogue, SpecialCharactersByCodePoint) {
    // U+2212 is the real minus sign, not the ASCII hyphen. The hint must contain the first and
    // never "-3" with the second, which looks nearly the same on screen.
    const std::string minus = "\u2212";
    const std::string arrow = " \u2192 ";
    for (bool english : {false, true}) {
        English language(english);
        EXPECT_NE(hint(Lesson3::master).find(minus + "3 dB"), std::string::npos);
        EXPECT_EQ(hint(Lesson3::master).find("-3"), std::string::npos);
        for (Lesson3 lesson : {Lesson3::select, Lesson3::tone, Lesson3::place, Lesson3::record, Lesson3::pedals,
                               Lesson3::compare, Lesson3::strudel, Lesson3::plugins})
            EXPECT_NE(studioPath(lesson).find(arrow), std::string::npos) << rawValue(lesson);
    }
    English zh(false);
    EXPECT_EQ(hint(Lesson3::tone), "打开「音色」菜单，试试「柔音钢琴」。交替点「听原版」和「播放」听听差别。");
    EXPECT_EQ(goal(Lesson3::tone), "给钢琴换一种音色，播放一小节。哪一种更适合这段旋律？");
    EXPECT_EQ(hint(Lesson3::strudel), "试试 s(\"bd ~ sd ~\")。点「预览」，试听后点「写入新轨」。");
    English en(true);
    EXPECT_EQ(hint(Lesson3::strudel), "Try s(\"bd ~ sd ~\"). Press Preview, then Listen and Add tracks.");
    // Fourteen bytes means that the quotes and tildes are plain ASCII, since a typographic variant
    // would take more bytes in UTF-8.
    EXPECT_EQ(std::string(R"(s("bd ~ sd ~"))").size(), 14u);
    EXPECT_EQ(studioPath(Lesson3::compare), "Guitar track → Project → Compare rigs");
}

TEST(LessonCatalogue, OneLanguageSwitchChangesEveryText) {
    English zh(false);
    LessonCatalogue3 catalogue;
    QSignalSpy spy(&catalogue, &LessonCatalogue3::textsChanged);
    // Taken before the switch, so the list holds the Chinese texts for the comparison below.
    const QVariantList before = catalogue.lessons();
    frame::StudioLanguage::shared().setEnglish(true);
    // One switch gives one signal for the whole catalogue, not one per lesson or per text.
    EXPECT_EQ(spy.count(), 1);
    const QVariantList after = catalogue.lessons();
    ASSERT_EQ(before.size(), 16);
    ASSERT_EQ(after.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const QVariantMap a = before[i].toMap(), b = after[i].toMap();
        // Each of these texts must differ between the languages in every lesson, so an entry left
        // untranslated fails here. The id and stage must stay equal, as they identify the lesson.
        for (const char* key : {"title", "goal", "hint", "why", "studioPath", "stageName"})
            EXPECT_NE(a[key], b[key]) << a["id"].toString().toStdString() << " " << key;
        EXPECT_EQ(a["id"], b["id"]);
        EXPECT_EQ(a["stage"], b["stage"]);
    }
    EXPECT_EQ(catalogue.lesson("pan")["title"].toString(), "Move the guitar to the right");
    EXPECT_TRUE(catalogue.lesson("Pan").isEmpty());
    EXPECT_EQ(catalogue.related(5, 1), "pedals");
}

}  // namespace
}  // namespace quillmar::learning
