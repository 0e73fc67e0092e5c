#pragma once

// The tempo and meter panel: one bar, the bar under the playhead, copied into a draft that reaches the
// project only through Apply, Append bar or Remove last bar, each one whole project handed to the desk.
// A meter change keeps every time position at its proportional place inside its bar; a tempo change
// moves nothing, since positions count quarter-note beats.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct Tempo3 {
    enum class Scope { bar, all, ramp };

    // t carried from the old bar list to the new one: the same fraction of the same bar. Positions at or
    // past the end use the last bar.
    static double move(const document::BeatClock3& old, const document::BeatClock3& now, double t);
    // Every time position of the project (notes by start and by end, curve points limited to the new
    // length, clip starts, rig cues, room cues) carried from `old` to the project's present bars.
    static void remap(document::Opus& opus, const document::BeatClock3& old);
    // Writes the draft into the current bar, or its meter and tempi into every bar (the label only into
    // the current one); no key signature changes. Then remaps. Returns the moved playhead.
    static double write(document::Opus& opus, const document::Bar3& draft, Scope scope, std::size_t current,
                        double playhead);
    // The tempo refusal, or none when both tempi lie in 20 … 320.
    static std::optional<std::string> tempoRefusal(double bpm, double endBPM, bool english);
    // The ramp length: the requested one, cut to the bars from the current one to the end.
    static std::int64_t rampCount(std::int64_t requested, std::size_t bars, std::size_t current);

    static std::string barTitle(std::int64_t bar, bool english);
    static std::string rampRange(std::int64_t first, std::int64_t last, bool english);
    static std::string barsLabel(std::int64_t count, bool english);
    static std::string meterLabel(std::int64_t n, bool english);
};

class TempoPanel3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TempoState3)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    // "bar", "all" or "ramp".
    Q_PROPERTY(QString scope READ scopeName WRITE setScopeName NOTIFY changed)
    Q_PROPERTY(int n READ n WRITE setN NOTIFY draftChanged)
    Q_PROPERTY(int d READ d WRITE setD NOTIFY draftChanged)
    Q_PROPERTY(double bpm READ bpm WRITE setBpm NOTIFY draftChanged)
    Q_PROPERTY(double endBPM READ endBPM WRITE setEndBPM NOTIFY draftChanged)
    // The marker as shown: in English its label when the table has one.
    Q_PROPERTY(QString label READ shownLabel WRITE setLabel NOTIFY draftChanged)
    Q_PROPERTY(int requestedBars READ requestedBars NOTIFY changed)
    Q_PROPERTY(int rampCount READ rampCount NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(int bars READ bars NOTIFY changed)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
    Q_PROPERTY(QString rampRange READ rampRange NOTIFY changed)
    Q_PROPERTY(QString barsLabel READ barsLabel NOTIFY changed)
    Q_PROPERTY(QString meterLabel READ meterLabel NOTIFY draftChanged)

public:
    explicit TempoPanel3(QObject* parent = nullptr);
    explicit TempoPanel3(desk::Desk3* d, QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool english() const { return english_; }
    void setEnglish(bool value);
    Tempo3::Scope scope() const { return scope_; }
    void setScope(Tempo3::Scope scope);
    QString scopeName() const;
    void setScopeName(const QString& name);

    const document::Bar3& draft() const { return draft_; }
    int n() const { return static_cast<int>(draft_.n); }
    void setN(int n);
    int d() const { return static_cast<int>(draft_.d); }
    void setD(int d);
    double bpm() const { return draft_.bpm; }
    void setBpm(double value);
    double endBPM() const { return draft_.endBPM; }
    void setEndBPM(double value);
    QString shownLabel() const;
    void setLabel(const QString& typed);

    int requestedBars() const { return static_cast<int>(requested_); }
    int rampCount() const;
    int current() const;
    int bars() const;
    QString barTitle() const;
    QString rampRange() const;
    QString barsLabel() const;
    QString meterLabel() const;

    // Refills the draft from the project (in ramp, the end tempo from the ramp's last bar).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void resizeRamp(int count);
    Q_INVOKABLE void commit();
    Q_INVOKABLE void appendBar();
    Q_INVOKABLE void removeLastBar();
    Q_INVOKABLE void previousBar();
    Q_INVOKABLE void nextBar();
    // A meter preset: 3/4, 4/4 or 6/8.
    Q_INVOKABLE void preset(int numerator);
    Q_INVOKABLE void constant();
    // The BPM field: parsed in the user's locale; text that does not parse leaves the draft.
    Q_INVOKABLE bool typeBpm(const QString& text, bool end);
    Q_INVOKABLE QString bpmText(double value) const;

signals:
    void changed();
    void draftChanged();

private:
    void watch();
    void seen();
    const document::Opus* project() const;

    QPointer<desk::Desk3> desk_;
    frame::Links3 watch_;
    bool english_ = false;
    Tempo3::Scope scope_ = Tempo3::Scope::bar;
    document::Bar3 draft_;
    std::int64_t requested_ = 4;
    int lastBar_ = -1;
    std::string lastRevision_;
};

}  // namespace quillmar::panels
