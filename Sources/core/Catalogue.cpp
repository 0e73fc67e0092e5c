/*
 * Holds the instrument and piano-voice tables and answers lookups on them. An instrument index
 * below 22 selects a core row; a higher one selects an extra after 22 is subtracted. The name and
 * pitch lists join both sources, core first, so one index fits them all, and each is built on its
 * first call and then handed out by const reference. Position is the only link between the tables,
 * so their rows must keep the same order. Piano voices follow the same scheme, with the enum value
 * as row number.
 */
#include "core/Catalogue.h"

namespace quillmar {

namespace {

// One row of the core table. The instrument's names are kept apart, in the two name strings below,
// and meet the row only by position.
struct Core {
    // Both bounds use the numbering of `pitch`: the piano's 21 to 108 reads A0 to C8.
    std::int64_t lo;
    std::int64_t hi;
    int family;  // index into coreFamilies
};

// Chinese and English family names of the core instruments.
const std::array<std::array<std::string, 2>, 9>& coreFamilies() {
    // Static because `family` returns references into this table, which must outlive the call.
    // Column 0 is Chinese, column 1 English.
    static const std::array<std::array<std::string, 2>, 9> names{{
        {"键盘", "Keys"},
        {"吉他与贝斯", "Guitars"},
        {"打击乐", "Percussion"},
        {"人声与合唱", "Choir"},
        {"弦乐", "Strings"},
        {"中国弹拨", "Chinese plucked"},
        {"中国拉弦", "Chinese bowed"},
        {"木管", "Woodwinds"},
        {"铜管", "Brass"},
    }};
    return names;
}

// Row numbers of coreFamilies, counted from 0 in the same order: `plucked` is 5 and picks "Chinese
// plucked". A family added or moved here needs the same change there.
enum : int { keys, guitars, percussion, choir, strings, plucked, bowed, woodwinds, brass };

// Ranges and families of instruments 0 to 21. The drums' range is the drum-piece numbers 0 to 10; the
// voice carries recorded audio, so its range is the single point 0.
constexpr std::array<Core, coreInstruments> core{{
    {21, 108, keys},        // piano
    {40, 88, guitars},      // guitar
    {28, 67, guitars},      // bass
    {0, 10, percussion},    // drums
    {0, 0, choir},          // voice
    {24, 108, keys},        // pipe organ
    {24, 103, strings},     // harp
    {38, 86, plucked},      // guzheng
    {62, 93, bowed},        // erhu
    {55, 103, strings},     // violin
    {48, 93, strings},      // viola
    {36, 84, strings},      // cello
    {28, 67, strings},      // double bass
    {60, 96, woodwinds},    // flute
    {58, 91, woodwinds},    // oboe
    {50, 94, woodwinds},    // clarinet
    {34, 76, woodwinds},    // bassoon
    {35, 77, brass},        // French horn
    {52, 82, brass},        // trumpet
    {40, 72, brass},        // trombone
    {28, 58, brass},        // tuba
    {38, 57, percussion},   // timpani
}};

// Both name strings follow the row order of `core`: the ninth name, at index 8, belongs to the row
// {62, 93, bowed}. Exactly one separator may stand between names, since a doubled one would yield
// an empty name and shift all later ones.
constexpr std::string_view coreChinese =
    "钢琴 吉他 贝斯 鼓组 人声 管风琴 竖琴 古筝 二胡 小提琴 中提琴 大提琴 低音提琴 长笛 双簧管 单簧管 巴松 圆号 小号 长号 大号 定音鼓";
// Split on commas, since English names contain spaces.
constexpr std::string_view coreEnglish =
    "Piano,Guitar,Bass,Drums,Voice,Pipe Organ,Harp,Guzheng,Erhu,Violin,Viola,Cello,Double Bass,Flute,Oboe,"
    "Clarinet,Bassoon,French Horn,Trumpet,Trombone,Tuba,Timpani";

// Cuts at each separator and keeps empty pieces, so n separators give n + 1 strings and an empty
// text gives one empty string. "Piano,Guitar" is cut at 5, the search resumes at 6, and the rest
// becomes the last piece.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

// Core names first, then the chosen member of each extra in stored order, which puts extra k at
// index 22 + k. The member pointer lets one function serve both languages.
std::vector<std::string> names(std::string_view fixed, char separator, std::string Part::*field) {
    std::vector<std::string> out = split(fixed, separator);
    out.reserve(catalogueSize);
    for (const Part& p : extras()) out.push_back(p.*field);
    return out;
}

// The numeric counterpart of `names`: one member pointer picks the bound from the core rows, the
// other picks the matching bound from the extras. Callers must pass the same bound twice, both low
// or both high.
std::vector<std::int64_t> pitches(std::int64_t Core::*coreField, std::int64_t Part::*field) {
    std::vector<std::int64_t> out;
    out.reserve(catalogueSize);
    for (const Core& c : core) out.push_back(c.*coreField);
    for (const Part& p : extras()) out.push_back(p.*field);
    return out;
}

}  // namespace

// Position decides the index, so inserting or reordering an entry renumbers those after it. The
// entry count must stay at catalogueSize minus coreInstruments, because `family` and `instruments`
// check or loop against catalogueSize and then index without a further check. Programs repeat (25
// serves both Steel Guitar and Guqin), so a program does not identify an instrument. Each entry
// spells out its family in both languages, and the two texts have to be kept in step by hand.
const std::vector<Part>& extras() {
    static const std::vector<Part> list{
        {"手风琴", "Accordion", 21, 41, 93, "簧片", "Free reeds"},
        {"口琴", "Harmonica", 22, 55, 91, "簧片", "Free reeds"},
        {"班多钮手风琴", "Bandoneon", 23, 36, 91, "簧片", "Free reeds"},
        {"簧风琴", "Reed Organ", 20, 36, 96, "簧片", "Free reeds"},
        {"羽管键琴", "Harpsichord", 6, 29, 89, "键盘", "Keys"},
        {"击弦古钢琴", "Clavinet", 7, 29, 89, "键盘", "Keys"},
        {"钢片琴", "Celesta", 8, 48, 96, "键盘", "Keys"},
        {"拉杆风琴", "Drawbar Organ", 16, 36, 96, "键盘", "Keys"},
        {"打击风琴", "Percussive Organ", 17, 36, 96, "键盘", "Keys"},
        {"摇滚风琴", "Rock Organ", 18, 36, 96, "键盘", "Keys"},
        {"弦乐合奏", "String Ensemble", 48, 36, 96, "弦乐", "Strings"},
        {"柔弦乐团", "Slow Strings", 49, 36, 96, "弦乐", "Strings"},
        {"拨弦乐团", "Pizzicato", 45, 36, 91, "弦乐", "Strings"},
        {"震弓弦乐", "Tremolo Strings", 44, 36, 96, "弦乐", "Strings"},
        {"民间提琴", "Fiddle", 110, 55, 93, "弦乐", "Strings"},
        {"古典吉他", "Nylon Guitar", 24, 40, 88, "吉他与贝斯", "Guitars"},
        {"民谣吉他", "Steel Guitar", 25, 40, 88, "吉他与贝斯", "Guitars"},
        {"爵士吉他", "Jazz Guitar", 26, 40, 88, "吉他与贝斯", "Guitars"},
        {"过载吉他", "Overdrive Guitar", 29, 40, 88, "吉他与贝斯", "Guitars"},
        {"失真吉他", "Distortion Guitar", 30, 40, 88, "吉他与贝斯", "Guitars"},
        {"泛音吉他", "Harmonics", 31, 40, 88, "吉他与贝斯", "Guitars"},
        {"原声贝斯", "Acoustic Bass", 32, 28, 60, "吉他与贝斯", "Guitars"},
        {"拨片贝斯", "Pick Bass", 34, 28, 62, "吉他与贝斯", "Guitars"},
        {"无品贝斯", "Fretless Bass", 35, 28, 67, "吉他与贝斯", "Guitars"},
        {"击弦贝斯", "Slap Bass", 36, 28, 63, "吉他与贝斯", "Guitars"},
        {"班卓琴", "Banjo", 105, 48, 86, "吉他与贝斯", "Guitars"},
        {"短笛", "Piccolo", 72, 74, 108, "木管", "Woodwinds"},
        {"英国管", "English Horn", 69, 52, 88, "木管", "Woodwinds"},
        {"高音萨克斯", "Soprano Sax", 64, 56, 90, "木管", "Woodwinds"},
        {"中音萨克斯", "Alto Sax", 65, 49, 80, "木管", "Woodwinds"},
        {"次中音萨克斯", "Tenor Sax", 66, 44, 76, "木管", "Woodwinds"},
        {"上低音萨克斯", "Baritone Sax", 67, 36, 69, "木管", "Woodwinds"},
        {"竖笛", "Recorder", 74, 60, 91, "木管", "Woodwinds"},
        {"排箫", "Pan Flute", 75, 55, 91, "木管", "Woodwinds"},
        {"陶笛", "Ocarina", 79, 55, 89, "木管", "Woodwinds"},
        {"爱尔兰哨笛", "Whistle", 78, 60, 96, "木管", "Woodwinds"},
        {"风笛", "Bagpipes", 109, 55, 84, "木管", "Woodwinds"},
        {"弱音小号", "Muted Trumpet", 59, 52, 82, "铜管", "Brass"},
        {"铜管合奏", "Brass Section", 61, 36, 83, "铜管", "Brass"},
        {"钟琴", "Glockenspiel", 9, 67, 103, "打击乐", "Percussion"},
        {"八音盒", "Music Box", 10, 48, 96, "打击乐", "Percussion"},
        {"颤音琴", "Vibraphone", 11, 53, 89, "打击乐", "Percussion"},
        {"马林巴", "Marimba", 12, 36, 96, "打击乐", "Percussion"},
        {"木琴", "Xylophone", 13, 53, 96, "打击乐", "Percussion"},
        {"管钟", "Tubular Bells", 14, 48, 77, "打击乐", "Percussion"},
        {"扬琴式洋琴", "Dulcimer", 15, 45, 89, "打击乐", "Percussion"},
        {"钢鼓", "Steel Drums", 114, 48, 84, "打击乐", "Percussion"},
        {"木鱼", "Woodblock", 115, 48, 76, "打击乐", "Percussion"},
        {"筒鼓", "Taiko Drum", 116, 36, 67, "打击乐", "Percussion"},
        {"合唱啊声", "Choir Aahs", 52, 36, 84, "人声与合唱", "Choir"},
        {"合唱呜声", "Voice Oohs", 53, 36, 84, "人声与合唱", "Choir"},
        {"西塔琴", "Sitar", 104, 36, 86, "世界乐器", "World"},
        {"三味线", "Shamisen", 106, 45, 84, "世界乐器", "World"},
        {"日本筝", "Koto", 107, 38, 86, "世界乐器", "World"},
        {"拇指琴", "Kalimba", 108, 48, 86, "世界乐器", "World"},
        {"尺八", "Shakuhachi", 77, 50, 86, "世界乐器", "World"},
        {"中东唢呐", "Shanai", 111, 55, 84, "世界乐器", "World"},
        {"古琴", "Guqin", 25, 36, 79, "中国弹拨", "Chinese plucked"},
        {"琵琶", "Pipa", 107, 45, 93, "中国弹拨", "Chinese plucked"},
        {"柳琴", "Liuqin", 105, 55, 96, "中国弹拨", "Chinese plucked"},
        {"中阮", "Zhongruan", 24, 43, 84, "中国弹拨", "Chinese plucked"},
        {"大阮", "Daruan", 24, 38, 76, "中国弹拨", "Chinese plucked"},
        {"三弦", "Sanxian", 106, 43, 86, "中国弹拨", "Chinese plucked"},
        {"扬琴", "Yangqin", 15, 40, 96, "中国弹拨", "Chinese plucked"},
        {"月琴", "Yueqin", 105, 48, 84, "中国弹拨", "Chinese plucked"},
        {"箜篌", "Konghou", 46, 24, 103, "中国弹拨", "Chinese plucked"},
        {"高胡", "Gaohu", 40, 67, 100, "中国拉弦", "Chinese bowed"},
        {"中胡", "Zhonghu", 41, 55, 86, "中国拉弦", "Chinese bowed"},
        {"板胡", "Banhu", 110, 62, 96, "中国拉弦", "Chinese bowed"},
        {"京胡", "Jinghu", 110, 69, 98, "中国拉弦", "Chinese bowed"},
        {"马头琴", "Morin Khuur", 42, 41, 81, "中国拉弦", "Chinese bowed"},
        {"曲笛", "Qudi", 73, 55, 90, "中国吹管", "Chinese winds"},
        {"梆笛", "Bangdi", 72, 67, 99, "中国吹管", "Chinese winds"},
        {"洞箫", "Xiao", 77, 50, 84, "中国吹管", "Chinese winds"},
        {"南箫", "Nanxiao", 77, 48, 79, "中国吹管", "Chinese winds"},
        {"埙", "Xun", 79, 50, 76, "中国吹管", "Chinese winds"},
        {"笙", "Sheng", 20, 48, 88, "中国吹管", "Chinese winds"},
        {"唢呐", "Suona", 111, 55, 92, "中国吹管", "Chinese winds"},
        {"葫芦丝", "Hulusi", 22, 55, 76, "中国吹管", "Chinese winds"},
        {"巴乌", "Bawu", 69, 53, 76, "中国吹管", "Chinese winds"},
        {"管子", "Guanzi", 68, 53, 87, "中国吹管", "Chinese winds"},
        {"堂鼓", "Tanggu", 116, 36, 70, "中国打击", "Chinese percussion"},
        {"排鼓", "Paigu", 117, 40, 72, "中国打击", "Chinese percussion"},
        {"编钟", "Bianzhong", 14, 36, 86, "中国打击", "Chinese percussion"},
        {"编磬", "Bianqing", 112, 48, 83, "中国打击", "Chinese percussion"},
    };
    return list;
}

// The initialisation of a local static runs once even when several threads call together, and the
// reference stays valid until the program ends. The other list functions rely on the same rule.
const std::vector<std::string>& cn() {
    static const std::vector<std::string> list = names(coreChinese, ' ', &Part::zh);
    return list;
}

const std::vector<std::string>& en() {
    static const std::vector<std::string> list = names(coreEnglish, ',', &Part::english);
    return list;
}

const std::vector<std::int64_t>& low() {
    static const std::vector<std::int64_t> list = pitches(&Core::lo, &Part::lo);
    return list;
}

const std::vector<std::int64_t>& high() {
    static const std::vector<std::int64_t> list = pitches(&Core::hi, &Part::hi);
    return list;
}

// The remainder by 12 picks the note name and the quotient less 1 the octave: 61 leaves 1 and
// gives 5 - 1, hence "C♯4".
std::string pitch(std::int64_t n) {
    static constexpr std::array<std::string_view, 12> classes{"C",  "C♯", "D",  "D♯", "E",  "F",
                                                              "F♯", "G",  "G♯", "A",  "A♯", "B"};
    // Guard the index so a stray negative number cannot read outside the table.
    std::int64_t pc = ((n % 12) + 12) % 12;
    std::string out(classes[static_cast<std::size_t>(pc)]);
    // The subtraction makes 60 fall in octave 4 and puts notes 0 to 11 in octave -1.
    out += std::to_string(n / 12 - 1);
    return out;
}

// On track 3 the number is a drum piece, not a pitch: 2 reads "Hi-hat" there but "D-1" on another
// track, and 11 on track 3 reads "11".
std::string labelNote(std::int64_t track, std::int64_t n) {
    static constexpr std::array<std::string_view, 11> drums{"Kick", "Snare", "Hi-hat", "Tom",  "Crash", "Open",
                                                            "High", "Floor", "Ride",   "Rim",  "Pedal"};
    if (track == 3) {
        // The test for negative numbers comes before the cast, which would turn them into huge
        // unsigned indexes.
        if (n >= 0 && n < std::int64_t(drums.size())) return std::string(drums[std::size_t(n)]);
        return std::to_string(n);
    }
    return pitch(n);
}

// Looks only at the place within the octave: 61 leaves 1 and is black, 64 leaves 4 and is white.
bool black(std::int64_t n) {
    if (n < 0) return false;
    switch (n % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

// Core rows hold a family number that is looked up in coreFamilies, while extras carry the text
// themselves. Index 7 goes through `plucked` to "Chinese plucked"; index 79 is extra 57, Guqin,
// and returns its own category.
const std::string& family(std::int64_t index, bool english) {
    // Static so that the returned reference does not dangle.
    static const std::string none;
    // Must come first, since the code below casts the index to unsigned and reads the tables
    // unchecked.
    if (index < 0 || index >= catalogueSize) return none;
    if (index < coreInstruments)
        return coreFamilies()[static_cast<std::size_t>(core[static_cast<std::size_t>(index)].family)][english ? 1 : 0];
    const Part& p = extras()[static_cast<std::size_t>(index - coreInstruments)];
    return english ? p.category : p.group;
}

namespace {

// The stored key and both titles of one voice. A new voice needs its row at the same position in
// the enum, in allPianoVoices and in the table below.
struct VoiceNames {
    std::string_view raw;
    std::string_view zh;
    std::string_view english;
};

// In declaration order of PianoVoice. The electric-piano titles use U+00B7 with a space on each side.
constexpr std::array<VoiceNames, allPianoVoices.size()> voiceNames{{
    {"concert", "古典三角钢琴", "Concert Grand"},
    {"bright", "现代明亮钢琴", "Bright Grand"},
    {"studio", "录音室钢琴", "Studio Grand"},
    {"upright", "立式钢琴", "Upright"},
    {"felt", "柔音钢琴", "Felt Piano"},
    {"honky", "酒吧钢琴", "Honky-tonk"},
    {"tines", "电钢琴 · 簧片", "Tine Piano"},
    {"fm", "电钢琴 · 钟声", "Bell Piano"},
    {"harpsichord", "羽管键琴", "Harpsichord"},
    {"clav", "击弦古钢琴", "Clavinet"},
}};

// Uses the enum value as row number. A value outside the table, such as one cast from a bad
// integer, falls back to row 0, the concert grand.
const VoiceNames& namesOf(PianoVoice voice) {
    auto i = static_cast<std::size_t>(voice);
    return voiceNames[i < voiceNames.size() ? i : 0];
}

}  // namespace

// The returned view points at a string literal, so callers may keep it.
std::string_view title(PianoVoice voice, bool english) {
    const VoiceNames& n = namesOf(voice);
    return english ? n.english : n.zh;
}

std::string_view raw(PianoVoice voice) { return namesOf(voice).raw; }

// A linear search over the keys; the row found is translated through allPianoVoices, which works
// because both arrays share the enum's order. "felt" matches row 4 and gives PianoVoice::felt.
std::optional<PianoVoice> parsePianoVoice(std::string_view raw) {
    for (std::size_t i = 0; i < voiceNames.size(); ++i)
        if (voiceNames[i].raw == raw) return allPianoVoices[i];
    return std::nullopt;
}

PianoVoice pianoVoiceFromJson(const json::In& in) {
    if (auto voice = parsePianoVoice(in.view())) return *voice;
    // No return follows, so this call has to leave the function by throwing.
    in.fail("unknown piano voice");
}

}  // namespace quillmar

namespace quillmar {

// Tests the Chinese family text, so renaming a group changes the answer. Guzheng (index 7)
// qualifies through its core family and Sitar (73, "世界乐器") does not. An index outside the
// catalogue gives an empty family and therefore false.
bool modeled(std::int64_t index) { return family(index, false).starts_with("中国"); }

// Builds a new value on each call from the shared lists, so a caller may change the result without
// touching the catalogue.
json::Value instruments() {
    json::Value list = json::Value::array(static_cast<std::size_t>(catalogueSize));
    for (std::int64_t i = 0; i < catalogueSize; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The 7 matches the number of keys set below; keep them equal when adding one.
        json::Value item = json::Value::object(7);
        item.set("id", i);
        item.set("zh", cn()[at]);
        item.set("en", en()[at]);
        item.set("low", low()[at]);
        item.set("high", high()[at]);
        item.set("family", family(i, true));
        // Computed from the Chinese family name, although the "family" key above carries the
        // English one.
        item.set("modeled", modeled(i));
        list.push(std::move(item));
    }
    return list;
}

}  // namespace quillmar
