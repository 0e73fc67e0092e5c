#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::learning {

// The sixteen lessons of the learning centre, in catalogue order: the order of the centre's rows and of
// the search for the next lesson to practise. Four stages of four.
enum class Lesson3 : std::uint8_t {
    listen, select, tone, tempo,
    undo, place, record, mix,
    pan, reverb, automation, master,
    pedals, compare, strudel, plugins,
};

inline constexpr std::array<Lesson3, 16> allLessons{
    Lesson3::listen, Lesson3::select, Lesson3::tone,       Lesson3::tempo,  Lesson3::undo,    Lesson3::place,
    Lesson3::record, Lesson3::mix,    Lesson3::pan,        Lesson3::reverb, Lesson3::automation,
    Lesson3::master, Lesson3::pedals, Lesson3::compare,    Lesson3::strudel, Lesson3::plugins};

// The stable identifier: the key of stored progress and the tail of the row's "learn." name.
std::string_view rawValue(Lesson3 lesson);
// Exact, case-sensitive; anything else (the empty text too) is none, as stored progress needs.
std::optional<Lesson3> lessonNamed(std::string_view raw);
// 1 … 4, from the position in the catalogue.
int stageNumber(Lesson3 lesson);

// The texts in the interface language at the moment of the call.
std::string title(Lesson3 lesson);
std::string goal(Lesson3 lesson);
std::string hint(Lesson3 lesson);
std::string why(Lesson3 lesson);
std::string studioPath(Lesson3 lesson);
std::string stageName(Lesson3 lesson);

// The lesson of the studio window's editor dock tab; the focused track's instrument matters for tab 5
// only. Every tab not in the table, negatives included, is the notes tab's lesson.
Lesson3 related(int tab, int instrument);

// The catalogue as QML reads it. Every text is re-read on a language switch, so the views show the other
// language at once. One per engine: a QObject handed to several engines stops notifying the later ones.
class LessonCatalogue3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One map a lesson in catalogue order: id, stage (1 … 4), stageName, title, goal, hint, why, studioPath.
    Q_PROPERTY(QVariantList lessons READ lessons NOTIFY textsChanged)

public:
    explicit LessonCatalogue3(QObject* parent = nullptr);

    QVariantList lessons() const;
    // One lesson's map; empty for an unknown id.
    Q_INVOKABLE QVariantMap lesson(const QString& id) const;
    Q_INVOKABLE QString related(int tab, int instrument) const;

signals:
    void textsChanged();
};

}  // namespace quillmar::learning
