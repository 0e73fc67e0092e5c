#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace quillmar::patterns {

// One line of help and the insertable choices for the word at the caret of pattern text. Positions are
// UTF-16 code units, as QString counts them.
struct StrudelGuide3 {
    struct Option {
        QString label;
        QString insert;
        friend bool operator==(const Option&, const Option&) = default;
    };
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    QString hint;
    std::vector<Option> choices;
    Range range;
    friend bool operator==(const StrudelGuide3&, const StrudelGuide3&) = default;

    // No scan is made for a word that starts beyond this.
    static constexpr qsizetype scanLimit = 32'768;

    // Pure apart from the interface language it reads; cheap enough for every keystroke.
    static StrudelGuide3 guide(const QString& text, Range selection);

    static const QRegularExpression& token();
    // The matches `token()` finds in `text`, as (start, length), by a scanner of the same six
    // alternatives that runs many times faster than the expression: the guide runs it on every key.
    static std::vector<Range> tokens(QStringView text);
    static const QRegularExpression& punctuation();
    static const QStringList& voices();
    static const QStringList& kits();
    // The ten names coloured as keywords.
    static const QStringList& keywords();
};

}  // namespace quillmar::patterns
