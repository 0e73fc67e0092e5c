/*
 * Works out, from the text before the caret, which completions and which one-line hint suit the
 * caret's place in a pattern. guide() finds the word at the caret, then runs tokens() over the
 * text before it, tracking the open calls, the pattern call being chained and the modifiers
 * already on it. That state picks one of five cases, tested in order: comment, string, chain
 * position, first argument, start of a pattern. Choices are then filtered by the part of the word
 * already typed. Apart from constant tables built on first use, nothing is kept between calls.
 */
#include "patterns/StrudelGuide3.h"

#include <QSet>

#include "core/Lang.h"

namespace quillmar::patterns {

namespace {

// Reads the language on each call, so a result must not be kept in a static: it would stay in the
// language of the first call.
QString say(const char* en, const char* zh) { return QString::fromUtf8(Lang::english() ? en : zh); }

// '#' belongs to a word so that a sharp such as c#4 is replaced whole; '.' does not, so the name
// after a dot is a word of its own.
bool wordCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u == '#' || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Samples offered after !, %, * or @ inside a string, not the full range that the hints state.
const QStringList& counts() {
    static const QStringList list{"2", "3", "4", "6", "8"};
    return list;
}

}  // namespace

// Alternatives are tried from left to right, so the comment must come before the final \S, which
// would split // into two slashes. The closing quote is optional so that a string still being
// typed is one token. A change here needs the same change in tokens().
const QRegularExpression& StrudelGuide3::token() {
    static const QRegularExpression expression(
        QStringLiteral(R"(//[^\r\n]*|"[^"\r\n]*"?|'[^'\r\n]*'?|[A-Za-z_][A-Za-z_0-9]*|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|\S)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

std::vector<StrudelGuide3::Range> StrudelGuide3::tokens(QStringView text) {
    std::vector<Range> out;
    const qsizetype n = text.size();
    // Gives 0 past the end, which equals none of the characters tested for, so look-ahead needs no
    // bounds check of its own.
    auto at = [&](qsizetype i) { return i < n ? text[i].unicode() : char16_t(0); };
    auto letter = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto ascii = [](char16_t c) { return c >= '0' && c <= '9'; };
    // One code point: a surrogate pair counts once, as the expression sees it.
    auto width = [&](qsizetype i) {
        return text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
    };
    auto codePoint = [&](qsizetype i) {
        return width(i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
    };
    // \d and \s with Unicode properties: decimal digits and white space of every script.
    auto digit = [&](qsizetype i) { return i < n && QChar::isDigit(codePoint(i)); };
    auto digits = [&](qsizetype i) {
        while (digit(i)) i += width(i);
        return i;
    };
    qsizetype i = 0;
    while (i < n) {
        if (QChar::isSpace(codePoint(i))) {
            i += width(i);
            continue;
        }
        const char16_t c = text[i].unicode();
        // The default is a single code point, such as a bracket. Each branch below also ends
        // beyond i, so the loop always advances.
        qsizetype end = i + width(i);
        if (c == '/' && at(i + 1) == '/') {
            end = i + 2;
            while (end < n && at(end) != '\r' && at(end) != '\n') ++end;
        } else if (c == '"' || c == '\'') {
            // The string stops before a line break and takes a closing quote only if there is one;
            // guide() relies on this to recognise an unfinished string. Being consumed whole, a //
            // inside quotes starts no comment.
            end = i + 1;
            while (end < n && at(end) != c && at(end) != '\r' && at(end) != '\n') ++end;
            if (end < n && at(end) == c) ++end;
        } else if (letter(c)) {
            end = i + 1;
            while (end < n && (letter(at(end)) || ascii(at(end)))) ++end;
        } else if (digit(i) || (c == '.' && digit(i + 1))) {
            if (c == '.') {
                end = digits(i + 1);
            } else {
                end = digits(i);
                if (at(end) == '.') end = digits(end + 1);
            }
            // An exponent only when digits follow it.
            if (at(end) == 'e' || at(end) == 'E') {
                // "1.5e+3" is one token; in "1.5e+" the number ends after 1.5, and e and + become
                // tokens of their own.
                qsizetype e = end + 1;
                if (at(e) == '+' || at(e) == '-') ++e;
                if (digit(e)) end = digits(e);
            }
        }
        out.push_back({i, end - i});
        i = end;
    }
    return out;
}

const QRegularExpression& StrudelGuide3::punctuation() {
    // An underscore counts only after white space: the one in "d4 _ e4" matches, the one in
    // gm_flute does not.
    static const QRegularExpression expression(QStringLiteral(R"([\[\]<>~,@*{}%!]|(?<=\s)_)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// Names here and in kits() must be lower case, because guide() lowers the typed prefix and then
// compares case-sensitively. They are offered in list order.
const QStringList& StrudelGuide3::voices() {
    static const QStringList list{
        "piano", "guitar", "bass", "gm_piano", "gm_acoustic_guitar_nylon", "gm_acoustic_bass", "gm_church_organ",
        "gm_orchestral_harp", "gm_violin", "gm_viola", "gm_cello", "gm_contrabass", "gm_flute", "gm_oboe",
        "gm_clarinet", "gm_bassoon", "gm_french_horn", "gm_trumpet", "gm_trombone", "gm_tuba", "gm_timpani",
        "gm_accordion", "gm_harmonica", "gm_harpsichord", "gm_celesta", "gm_overdriven_guitar",
        "gm_distortion_guitar", "guzheng", "erhu", "guqin", "pipa"};
    return list;
}

const QStringList& StrudelGuide3::kits() {
    static const QStringList list{"bd", "sd", "hh", "mt", "cr", "oh", "ht", "lt", "ride", "rim", "phh"};
    return list;
}

const QStringList& StrudelGuide3::keywords() {
    static const QStringList list{"note", "s", "sound", "stack", "setcpm", "velocity", "fast", "slow", "late", "clip"};
    return list;
}

// The returned range is the text a choice replaces: the whole word around a caret, or exactly the
// selection if it is not empty. `fallback` and the comment case carry no choices and the range {0,
// 0}.
StrudelGuide3 StrudelGuide3::guide(const QString& text, Range selection) {
    const QString defaultHint = say("One cycle = four quarter notes", "每周期 4 个四分拍");
    const StrudelGuide3 fallback{defaultHint, {}, {0, 0}};
    const qsizetype s = selection.location, n = selection.length;
    // Compares n with the room left after s, because s + n could overflow for a huge length.
    if (s < 0 || n < 0 || s > text.size() || n > text.size() - s) return fallback;

    qsizetype start = s, end = s + n;
    // A caret takes in word characters on both sides. In s("bd hh") with the caret at 4, start
    // becomes 3 and end 5: the prefix is "b", and a choice replaces all of "bd".
    if (n == 0) {
        while (start > 0 && wordCharacter(text[start - 1])) --start;
        while (end < text.size() && wordCharacter(text[end])) ++end;
    }
    if (start > scanLimit) return fallback;
    const QString prefix = text.mid(start, s - start).toLower();
    const bool followedByParenthesis = end < text.size() && text[end] == QLatin1Char('(');

    // The scanner state over the text before the word.
    bool inComment = false, inString = false, afterDot = false, tempoSeen = false;
    // One entry for each parenthesis still open, holding the token before it, so the last names
    // the call whose arguments the caret is in. `head` is the pattern call being chained and
    // `used` the dotted calls seen since it was set.
    std::vector<QString> calls;
    QString previous, head;
    QSet<QString> used;
    static const QSet<QString> heads{"note", "s", "sound", "stack"};
    const QStringView before = QStringView(text).left(start);
    for (const Range& range : tokens(before)) {
        const QStringView t = before.mid(range.location, range.length);
        if (t.startsWith(u"//")) {
            // The scanned text is cut at the word, so a comment reaching `start` contains the
            // word, while one ended by a line break stops short of it. Skipping it leaves
            // `previous` alone, so a chain can continue after a comment line.
            inComment = range.location + range.length == start;
            continue;
        }
        if (t.startsWith(u'"') || t.startsWith(u'\'')) inString = t.size() == 1 || t.front() != t.back();
        if (t == u"(") {
            calls.push_back(previous);
            // s( on its own starts a new pattern, while .s( after note(...) is a modifier, so head
            // stays "note". At this point afterDot still describes the token held in `previous`.
            if (heads.contains(previous)) {
                if (afterDot) used.insert(previous);
                else {
                    head = previous;
                    used.clear();
                }
            } else if (afterDot && !previous.isEmpty() && (previous[0].isLetter() || previous[0] == u'_')) {
                used.insert(previous);
            }
            if (previous == u"setcpm") tempoSeen = true;
            previous = QStringLiteral("(");
            continue;
        }
        if (t == u")" && !calls.empty()) {
            const QString popped = calls.back();
            calls.pop_back();
            // Closing a stack makes the stack itself the thing being chained, and its inner
            // modifiers stop counting: after stack(note("c4").fast(2)), fast is still offered.
            if (popped == u"stack") {
                head = QStringLiteral("stack");
                used.clear();
            }
        }
        // Must run before `previous` is overwritten, as it records whether the current token
        // follows a dot.
        afterDot = previous == u".";
        previous = t.toString();
    }
    const QString top = calls.empty() ? QString() : calls.back();
    // When s or sound opened the pattern its names come from kits(); as a modifier after note(...)
    // they come from voices().
    const bool drum = head == u"s" || head == u"sound";

    // If a parenthesis already follows the word, only the name is inserted, so completing no in
    // no("c4") adds no second argument list.
    auto call = [&](const QString& name, const QString& arguments) {
        return Option{name, followedByParenthesis ? name : name + "(" + arguments + ")"};
    };
    auto literals = [&](const QString& hint, const QStringList& strings) {
        StrudelGuide3 out{hint, {}, {}};
        for (const QString& x : strings) out.choices.push_back({x, x});
        return out;
    };
    // Matches on the label, not the inserted text, so typing bd also finds a choice that inserts
    // the name in quotes.
    auto offer = [&](StrudelGuide3 out) {
        std::vector<Option> kept;
        for (Option& option : out.choices)
            if (prefix.isEmpty() || option.label.startsWith(prefix)) kept.push_back(std::move(option));
        out.choices = std::move(kept);
        out.range = {start, end - start};
        return out;
    };

    // 1. A comment.
    if (inComment) return StrudelGuide3{say("Comment to end of line", "注释至行尾"), {}, {0, 0}};

    // 2. Inside a string.
    if (inString) {
        // The character before the word decides. With the caret at the end of note("a4!3, the word
        // is 3 and ! precedes it, so counts() is filtered down to "3".
        if ((top == u"note" || drum) && start > 0) {
            const QChar before = text[start - 1];
            const char* en = nullptr;
            const char* zh = nullptr;
            if (before == u'!') en = "Copies 1–64", zh = "复写次数 1–64";
            else if (before == u'%') en = "Steps per cycle 1–64", zh = "每周期步数 1–64";
            else if (before == u'*') en = "Speed 1–64", zh = "倍速 1–64";
            else if (before == u'@') en = "Weight 1–64", zh = "时值权重 1–64";
            if (en) return offer(literals(say(en, zh), counts()));
        }
        if (top == u"note")
            return offer(literals(say("Pitch or MIDI 0–127 · ~ rest · [] subdivision", "音名或 MIDI 0–127 · ~ 休止 · [] 细分"),
                                  {"c4", "d4", "e4", "f4", "g4", "a4", "b4", "c5", "~", "[c4 e4]", "<d4 a4>", "[d4 e4 f4]",
                                   "d4 _ e4", "a4!3", "{d4 e4 f4, a4 b4}%4"}));
        if (top == u"s" || top == u"sound") {
            if (drum) {
                QStringList names = kits();
                names << "~" << "{bd sd, hh ~ hh}%4";
                return offer(literals(say("Drums · * repeat · <> alternate", "鼓组 · * 重复 · <> 轮换"), names));
            }
            return offer(literals(say("Built-in sound", "内置音色"), voices()));
        }
        return fallback;
    }

    // 3. A chain position.
    if (previous == u"." || (previous == u")" && !head.isEmpty() && prefix.isEmpty())) {
        StrudelGuide3 out;
        if (head == u"stack") {
            if (used.contains("fast") || used.contains("slow")) return fallback;
            out = StrudelGuide3{say("Stack speed · integer 1–64", "整体变速 · 整数 1–64"), {call("fast", "2"), call("slow", "2")}, {}};
        } else if (heads.contains(head)) {
            out.hint = say("Pattern modifiers · speed before late", "单声部修饰 · 变速在 late 前");
            const bool sounded = used.contains("s") || used.contains("sound");
            if (!sounded && head == u"note") {
                out.choices.push_back(call("s", quoted("piano")));
                out.choices.push_back(call("sound", quoted("guitar")));
            }
            if (!used.contains("velocity")) out.choices.push_back(call("velocity", "0.8"));
            // One speed change rules out the other, and late rules out both. For
            // note("c4").slow(2). this leaves s, sound, velocity, late and clip.
            if (!used.contains("slow") && !used.contains("fast") && !used.contains("late")) {
                out.choices.push_back(call("fast", "2"));
                out.choices.push_back(call("slow", "2"));
            }
            if (!used.contains("late")) out.choices.push_back(call("late", "0.125"));
            if (!used.contains("clip")) out.choices.push_back(call("clip", "0.5"));
        } else {
            return fallback;
        }
        if (previous == u")")
            for (Option& option : out.choices) {
                option.label.prepend(u'.');
                option.insert.prepend(u'.');
            }
        return offer(std::move(out));
    }

    // 4. The first argument of a known call.
    if (previous == u"(" && !top.isEmpty() && top != u"stack") {
        if (top == u"note")
            return offer({say("Quote notes or enter one MIDI number", "音名用引号，MIDI 用数字"),
                          {{"c4 e4 g4", quoted("c4 e4 g4")}, {"60", "60"}}, {}});
        if (top == u"s" || top == u"sound") {
            StrudelGuide3 out{say("Use a quoted name", "使用带引号的名称"), {}, {}};
            for (const QString& name : drum ? kits() : voices()) out.choices.push_back({name, quoted(name)});
            return offer(std::move(out));
        }
        if (top == u"velocity") return offer(literals(say("Velocity 0–1", "力度 0–1"), {"0.5", "0.8", "1"}));
        if (top == u"clip") return offer(literals(say("Gate 0.000001–1", "时值比例 0.000001–1"), {"0.25", "0.5", "1"}));
        if (top == u"late") return offer(literals(say("Shift by less than one period", "延后 · 小于周期时长"), {"0", "0.125", "0.25"}));
        if (top == u"fast" || top == u"slow") return offer(literals(say("Integer 1–64", "整数 1–64"), {"2", "3", "4", "8"}));
        if (top == u"setcpm") return offer(literals(say("5–80 cycles per minute", "每分钟 5–80 周期"), {"20", "24", "30", "32"}));
        return fallback;
    }

    // 5. The start of a pattern.
    if (previous.isEmpty() || (previous == u";" && tempoSeen && head.isEmpty()) ||
        (top == u"stack" && (previous == u"(" || previous == u","))) {
        StrudelGuide3 out{defaultHint,
                          {call("note", quoted("c4 e4 g4")), call("s", quoted("bd sd hh*2 sd")),
                           call("stack", "note(" + quoted("c4 e4") + "), s(" + quoted("bd hh") + ")"),
                           call("sound", quoted("bd ~ sd ~"))},
                          {}};
        if (!tempoSeen && calls.empty())
            out.choices.push_back({"setcpm", followedByParenthesis ? QStringLiteral("setcpm") : QStringLiteral("setcpm(30);\n")});
        return offer(std::move(out));
    }
    return fallback;
}

}  // namespace quillmar::patterns
