#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

#include "routing/LoopPatch3.h"
#include "routing/LoopSession3.h"

namespace quillmar::appaudio {
class PlaybackDesk3;
}

// The bus names and the one-line state of a routing session, as every companion view shows them. They
// belong to routing types, but routing sits below the kit, so they are free functions here.
namespace quillmar::audiokit {

// "Mix" reads "Main mix"; "Mix " and a signed 64-bit decimal reads "Mix n" in plain decimal; any other
// name stays byte for byte.
std::string displayName(std::string_view name, bool english);
inline std::string displayName(const routing::LoopBus3& bus, bool english) { return displayName(bus.name, english); }

// What the summary reads of a session and its playback desk.
struct AudioSummaryFacts3 {
    using Pane = routing::LoopSession3::Pane;
    Pane pane = Pane::canvas;
    bool idle = true;           // phase is idle
    bool hasTakes = false;      // takes held since the last stop
    std::size_t apps = 0;       // playback.apps
    std::size_t states = 0;     // playback.states
    bool scanning = false;      // playback.scanning
    const routing::LoopPatch3* patch = nullptr;  // edits.patch; none counts as no sources and no buses
};

std::string audioSummary(const AudioSummaryFacts3& facts, bool english);
// The summary of a session as it stands: its pane, phase, held takes, app mixer and patch.
std::string audioSummary(const routing::LoopSession3& session, bool english);

// The texts for QML: `summary` follows the desk's signals, the facts set here and the language;
// `busName(name)` is `displayName` in the current language (bind on `StudioLanguage.english`).
class AudioTexts3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ desk WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(bool playbackPane READ playbackPane WRITE setPlaybackPane NOTIFY factsChanged)
    Q_PROPERTY(bool idle READ idle WRITE setIdle NOTIFY factsChanged)
    Q_PROPERTY(bool hasTakes READ hasTakes WRITE setHasTakes NOTIFY factsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)

public:
    explicit AudioTexts3(QObject* parent = nullptr);

    QObject* desk() const;
    void setDesk(QObject* desk);
    bool playbackPane() const { return facts_.pane == AudioSummaryFacts3::Pane::playback; }
    void setPlaybackPane(bool on);
    bool idle() const { return facts_.idle; }
    void setIdle(bool on);
    bool hasTakes() const { return facts_.hasTakes; }
    void setHasTakes(bool on);
    // The patch the routing summary counts (not owned; it must outlive this object or be reset).
    void setPatch(const routing::LoopPatch3* patch);

    QString summary() const { return summary_; }
    Q_INVOKABLE QString busName(const QString& name, bool english) const;

signals:
    void deskChanged();
    void factsChanged();
    void summaryChanged();

private:
    void refresh();

    QPointer<appaudio::PlaybackDesk3> desk_;
    QList<QMetaObject::Connection> watching_;
    AudioSummaryFacts3 facts_;
    QString summary_;
};

}  // namespace quillmar::audiokit
