/*
 * Holds the lesson catalogue as a constant table of bilingual texts and answers lookups by lesson,
 * by identifier and by tab and instrument. The free functions index the table with the lesson's
 * numeric value and pick the language on the spot. LessonCatalogue3 wraps them for QML: it bundles
 * a lesson's texts into a map and announces a language switch, since maps it has already handed
 * out do not update.
 */
#include "learning/Lesson3.h"

#include <QVariantMap>

#include "core/Lang.h"
#include "frame/StudioLanguage.h"

namespace quillmar::learning {

namespace {

// Chinese first, then English, the order in which pick() passes them to tr2(). The views refer to
// string literals, so they stay valid for the whole run.
struct Pair {
    std::string_view zh;
    std::string_view en;
};

// One lesson's catalogue entry. Its position in `rows` is the lesson's numeric value, so rows and
// enumerators have to keep the same order; swapping two rows would give a lesson another's
// identifier and texts.
struct Row {
    // The identifier, alike in both languages. The learning centre also stores it as the lesson
    // opened last, so after a rename the old stored value matches nothing and resume() moves on to
    // the next lesson.
    std::string_view raw;
    Pair title, goal, hint, why, path;
};

// The strudel exercise's starting pattern, as its hints quote it.
constexpr std::string_view pattern = R"(s("bd ~ sd ~"))";

// Catalogue order. The strudel hints are joined around `pattern` when read.
constexpr std::array<Row, 16> rows{{
    {"listen",
     {"听第一小节", "Hear the first bar"},
     {"播放钢琴和吉他的合奏，至少听完一小节。", "Play the piano and guitar together for at least one full bar."},
     {"点播放，跟着数一、二、三、四。等播放线走进第 2 小节。",
      "Press Play and count one, two, three, four. Watch the playhead cross into bar 2."},
     {"这段音乐每四拍是一小节。跟着数拍，就能听出下一小节从哪里开始。",
      "Each bar here lasts four beats. Counting helps you hear where the next bar begins."},
     {"播放键", "Play"}},
    {"select",
     {"单听吉他", "Hear the guitar alone"},
     {"打开第二轨吉他的独奏，播放一小节。", "Solo the guitar on track 2 and play one bar."},
     {"先点吉他的轨名，再点 S。点播放，跟着拨弦声轻轻打拍。",
      "Tap the Guitar track name, then S. Press Play and tap along with the plucks."},
     {"单听吉他，更容易听清每次拨弦落在哪一拍。",
      "With the guitar on its own, you can hear which beat each pluck lands on."},
     {"轨道名称 → S", "Track name → S"}},
    {"tone",
     {"换一种钢琴声", "Try a new piano sound"},
     {"给钢琴换一种音色，播放一小节。哪一种更适合这段旋律？",
      "Change the piano voice and play one bar. Which sound suits the melody?"},
     {"打开「音色」菜单，试试「柔音钢琴」。交替点「听原版」和「播放」听听差别。",
      "Try Felt Piano in the Voice menu. Compare Original and Play."},
     {"同样的音高和节奏，换个音色就能听出琴声是清脆还是柔和。",
      "Keeping the notes and rhythm the same helps you hear a brighter or softer attack."},
     {"钢琴轨 → 音色与效果", "Piano track → Tone & FX"}},
    {"tempo",
     {"放慢开头", "Slow the opening"},
     {"把第 1 小节的速度从 100 BPM 调慢。", "Slow bar 1 down from 100 BPM."},
     {"选「当前小节」，把起始速度改成 90，点「恒速」，再点「应用」。",
      "Choose This bar. Set Start BPM to 90, press Constant, then Apply."},
     {"BPM 表示每分钟的拍数。数值越小，每一拍留给你的时间越长。",
      "BPM means beats per minute. A lower number gives you more time between beats."},
     {"拍号与速度", "Meter & Tempo"}},
    {"undo",
     {"撤销一步", "Undo one edit"},
     {"钢琴刚加了一个音。撤销这一步，听听原来的乐句。", "Undo the extra piano note to hear the original phrase."},
     {"点一次「撤销」，看看刚加的音符是否消失。", "Press Undo once and watch for the extra note to disappear."},
     {"撤销会退回上一步。试一个新音，再撤销，就能比较两种旋律。",
      "Undo takes you back one edit. Try a note and undo it to compare two melodies."},
     {"撤销", "Undo"}},
    {"place",
     {"添一个音", "Add a note"},
     {"在钢琴第 1 小节的第 3 拍加一个音，音高自选。", "Add a piano note on beat 3 of bar 1. Pick any pitch."},
     {"点 C4 或 D4，也可以在网格的 1.3 处自己选音。撤销后再试另一个音。",
      "Tap C4 or D4, or pick a note at 1.3 on the grid. Undo to try another note."},
     {"先听原版，再点播放。第 3 拍有什么不同？", "Try Original, then Play. What changed on beat 3?"},
     {"钢琴轨 → 音符", "Piano track → Notes"}},
    {"record",
     {"弹一句回应", "Play an answer"},
     {"跟着四小节伴奏弹一个音或一段旋律。听完跟录，插入新轨。",
      "Play one note or a melody over four bars. Listen to your take in full and insert it as a new track."},
     {"听完一小节预备拍，用屏幕琴键或 MIDI 弹一个音。完整试听后点「插入新轨」。",
      "After the count-in, play a note on screen or via MIDI. Listen in full, then tap Insert track."},
     {"预备拍帮你找到第一拍。录成独立音轨后，伴奏和新乐句可以分开调。",
      "The count-in gives you beat one. A new track lets you adjust your part without changing the backing."},
     {"录音 → 四小节跟录", "Record → 4-bar take"}},
    {"mix",
     {"让钢琴更清楚", "Bring out the piano"},
     {"把吉他的音量推子往下拉一点。", "Lower the guitar volume fader a little."},
     {"找到吉他通道，向下拖动竖推子，松手后再听合奏。",
      "Drag the vertical fader on Guitar down a little. Release it and listen again."},
     {"吉他轻一点，钢琴的起音就更容易听清。", "A quieter guitar makes the start of each piano note easier to hear."},
     {"混音台", "Mixer"}},
    {"pan",
     {"把吉他移到右边", "Move the guitar to the right"},
     {"将吉他声像调到右侧，钢琴保持居中。", "Pan the guitar right. Leave the piano in the center."},
     {"在吉他通道向上拖「声像」旋钮，试试右侧 25%。", "Drag the Guitar Pan knob up. Try 25% right."},
     {"声像决定声音在左右声道中的位置。用耳机听，辨认两件乐器的位置。",
      "Pan places a sound between the left and right channels. Try headphones to locate each instrument."},
     {"混音台", "Mixer"}},
    {"reverb",
     {"听钢琴的余音", "Hear the room"},
     {"调一下钢琴送到混响 A 的音量。", "Change how much piano goes to reverb A."},
     {"在钢琴通道向上拖 A 旋钮。看不到时，先打开「详情」。",
      "Drag the A knob up on the piano channel. Open Details if the knob is hidden."},
     {"送到混响的琴声越多，停下时越能听见房间里的余音。",
      "Turn up the send to hear the room echo more clearly as each piano note fades."},
     {"混音台", "Mixer"}},
    {"automation",
     {"画出音量变化", "Shape the volume"},
     {"在钢琴音量曲线上点出两个不同高度的点。", "Place two points at different heights on the piano volume curve."},
     {"选「音量」，先点左下方，再点右上方。位置越高，音量越大。",
      "Choose Volume and tap low on the left, then high on the right. Listen for the swell."},
     {"控制点记住这一刻的音量。再加一个不同高度的点，就能做出渐强或渐弱。",
      "One point sets the volume at that moment. Add another higher or lower to make the volume change."},
     {"自动化", "Automation"}},
    {"master",
     {"调整合奏音量", "Set the overall level"},
     {"降低母带增益，让整段合奏轻一点。", "Lower the master gain to make the whole mix a little quieter."},
     {"向左拖动「增益 dB」滑块，试试 −3 dB。", "Drag the Gain dB slider left. Try about −3 dB."},
     {"母带增益一起调节所有声部，保留钢琴和吉他之间的音量平衡。",
      "Master gain adjusts both instruments together and keeps their balance intact."},
     {"母带", "Master"}},
    {"pedals",
     {"调吉他效果器", "Adjust a guitar pedal"},
     {"在吉他蓝图中改变一个效果器的设置。", "Change one pedal setting in the guitar graph."},
     {"选中一个效果器，轻调一个旋钮，试听后点「完成」。",
      "Select a pedal, move one knob slightly, then test the sound and press Done."},
     {"一次只调一个旋钮，就容易听出它改变了吉他声的哪一部分。",
      "Moving one knob at a time helps you hear exactly what it changes."},
     {"吉他轨 → 蓝图", "Guitar track → Blueprint"}},
    {"compare",
     {"对比两套效果", "Compare two rigs"},
     {"试听 A 或 B，选一套写成吉他效果场景。", "Listen to A or B in the mix and keep one as a guitar scene."},
     {"点「生成试听」，听听 A 和 B。完整听完喜欢的版本后点「采纳」。",
      "Prepare a comparison and try A and B. Listen to your favorite in full, then press Keep."},
     {"效果场景只改变选段的处理方式。先听拨弦的起音，再听和弦的尾音。",
      "A scene changes the effects for a passage. Listen for the attack of a plucked note and the decay of a chord."},
     {"吉他轨 → 工程 → 效果器对比", "Guitar track → Project → Compare rigs"}},
    {"strudel",
     {"用 Strudel 加一轨", "Add a Strudel track"},
     {"预览一段 Strudel 节奏，把它写入一条新音轨。", "Preview a Strudel rhythm and add it as a new track."},
     {"试试 |。点「预览」，试听后点「写入新轨」。", "Try |. Press Preview, then Listen and Add tracks."},
     {"bd 是底鼓，sd 是军鼓，~ 留空一拍。空拍也能让节奏更鲜明。",
      "Here bd plays a kick, sd plays a snare and ~ leaves a beat silent. The gaps help define the rhythm."},
     {"工程 → 进阶工具 → Strudel 工作区", "Project → Advanced → Strudel workspace"}},
    {"plugins",
     {"选一版钢琴乐句", "Choose a piano phrase"},
     {"完整听一遍 Chamber Pulse，再选择保留原版或变奏。",
      "Listen to Chamber Pulse in full. Keep the original or the variation."},
     {"点「播放」听原版，再生成 Chamber Pulse。点「试听变奏」听到最后，两版都可以选。",
      "Press Play for the original. Prepare Chamber Pulse, then tap Listen to variation. Wait until the music ends."},
     {"变奏中第 2、第 4 个音更轻、更短。你喜欢哪一版的节奏？",
      "Notes 2 and 4 are softer and shorter in the variation. Which rhythm do you prefer?"},
     {"进阶工具 → AI 编曲 → 编曲插件", "Advanced → AI Arrange → Arrangement plug-ins"}},
}};

// In stage order: the first three cover four lessons apiece, the last one the rest.
constexpr std::array<Pair, 4> stages{{
    {"听声音，找节拍", "Hear the pulse"},
    {"接一句旋律", "Play an answer"},
    {"为音乐搭个舞台", "Shape the sound"},
    {"自由探索", "Studio explorations"},
}};

// The lookup is unchecked: the lesson's value has to lie between 0 and 15.
const Row& row(Lesson3 lesson) { return rows[static_cast<std::size_t>(lesson)]; }

// Chooses the language at the moment of the call, so a text fetched earlier keeps its old language
// until it is asked for again.
std::string pick(const Pair& pair) { return tr2(pair.zh, pair.en); }

QString q(const std::string& text) { return QString::fromStdString(text); }

// Flattens a lesson into the plain map QML reads. The stage goes in twice, as a number from 1 to 4
// and as a name in the current language.
QVariantMap entry(Lesson3 lesson) {
    return QVariantMap{{"id", q(std::string(rawValue(lesson)))}, {"stage", stageNumber(lesson)},
                       {"stageName", q(stageName(lesson))},      {"title", q(title(lesson))},
                       {"goal", q(goal(lesson))},                {"hint", q(hint(lesson))},
                       {"why", q(why(lesson))},                  {"studioPath", q(studioPath(lesson))}};
}

}  // namespace

std::string_view rawValue(Lesson3 lesson) { return row(lesson).raw; }

// Compares exactly, case included: "mix" finds Lesson3::mix, "Mix" finds nothing. Callers have to
// handle an empty result, since the names also come from QML and from a stored setting.
std::optional<Lesson3> lessonNamed(std::string_view raw) {
    for (Lesson3 lesson : allLessons)
        if (rawValue(lesson) == raw) return lesson;
    return std::nullopt;
}

int stageNumber(Lesson3 lesson) {
    const int index = static_cast<int>(lesson);
    // Integer division puts four lessons in a stage: index 7 gives 7 / 4 + 1 = 2, index 8 gives 3.
    // From 12 on the answer is fixed at 4, so a seventeenth lesson, index 16, would stay in the
    // last stage instead of yielding 5 and running past the four stage names.
    return index > 11 ? 4 : index / 4 + 1;
}

std::string title(Lesson3 lesson) { return pick(row(lesson).title); }
std::string goal(Lesson3 lesson) { return pick(row(lesson).goal); }
std::string why(Lesson3 lesson) { return pick(row(lesson).why); }
std::string studioPath(Lesson3 lesson) { return pick(row(lesson).path); }
// Stages count from 1 and the array from 0, hence the minus one: stage 3 reads stages[2].
std::string stageName(Lesson3 lesson) { return pick(stages[static_cast<std::size_t>(stageNumber(lesson) - 1)]); }

// The strudel hint carries a `|` where the pattern belongs, so the pattern is written once for
// both languages: `Try |. Press Preview` becomes `Try s("bd ~ sd ~"). Press Preview`.
std::string hint(Lesson3 lesson) {
    std::string text = pick(row(lesson).hint);
    if (lesson == Lesson3::strudel) {
        // The first mark is the one replaced. Both language versions must hold one: with none,
        // find() yields npos and replace() throws std::out_of_range.
        const auto mark = text.find('|');
        text.replace(mark, 1, pattern);
    }
    return text;
}

// The instrument matters on tab 5 alone: 1 and 4 lead to pedals, any other value, -1 included, to
// tone. Tabs without a case, such as the learning centre's initial 0, lead to place, so there is a
// lesson for every input.
Lesson3 related(int tab, int instrument) {
    switch (tab) {
    case 1: return Lesson3::automation;
    case 2: return Lesson3::mix;
    case 3: return Lesson3::tempo;
    case 4: return Lesson3::record;
    case 5: return instrument == 1 || instrument == 4 ? Lesson3::pedals : Lesson3::tone;
    case 6: return Lesson3::reverb;
    case 7: return Lesson3::master;
    default: return Lesson3::place;
    }
}

LessonCatalogue3::LessonCatalogue3(QObject* parent) : QObject(parent) {
    // The table itself never changes, but the texts read from it follow the language, so a switch
    // is passed on as textsChanged for readers to ask again.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &LessonCatalogue3::textsChanged);
}

QVariantList LessonCatalogue3::lessons() const {
    QVariantList list;
    for (Lesson3 lesson : allLessons) list.append(entry(lesson));
    return list;
}

// An unknown id gives an empty map, so a reader finds no keys rather than an error.
QVariantMap LessonCatalogue3::lesson(const QString& id) const {
    const auto lesson = lessonNamed(id.toStdString());
    return lesson ? entry(*lesson) : QVariantMap{};
}

QString LessonCatalogue3::related(int tab, int instrument) const {
    // The qualified name reaches the free function; a bare related() would find this method
    // instead.
    return q(std::string(rawValue(learning::related(tab, instrument))));
}

}  // namespace quillmar::learning
