#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Audition3.h"
#include "ideas/Candidate3.h"
#include "ideas/Idea3.h"
#include "ideas/Selection3.h"
#include "platform/model/LanguageModel3.h"

namespace quillmar::ideas {

// One owner's arrangement ideas for one phrase: plans one to three candidates, renders them beside the
// unchanged phrase as level-matched takes, plays a take or a comparison, and remembers which candidates
// were heard in full. It never writes the project: the owner keeps `candidate` through the desk when
// `canKeep`. Main thread only; failures end up in `status`.
class IdeaSession3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList ideas READ ideaList NOTIFY ideasChanged)
    Q_PROPERTY(QVariantList clips READ clipList NOTIFY clipsChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(int compareBar READ compareBar WRITE setCompareBar NOTIFY compareBarChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ statusText WRITE setStatusText NOTIFY statusChanged)
    Q_PROPERTY(QString origin READ originText NOTIFY originChanged)
    Q_PROPERTY(QStringList heard READ heardList NOTIFY heardChanged)
    Q_PROPERTY(QStringList exported READ exportedList WRITE setExportedList NOTIFY exportedChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QVariantMap current READ currentMap NOTIFY auditionChanged)
    Q_PROPERTY(QVariantMap candidate READ candidateMap NOTIFY auditionChanged)
    Q_PROPERTY(bool canKeep READ canKeep NOTIFY auditionChanged)
    Q_PROPERTY(QVariantMap exportStamp READ exportStampMap NOTIFY auditionChanged)

public:
    // The output a take plays on; the real one is a new `devices::Preview3` per audition. Callbacks come
    // on the main thread; a stopped player never calls back.
    class Player {
    public:
        virtual ~Player() = default;
        virtual void run(Bytes data, double from, double length, float level, std::string device,
                         std::function<void(bool)> finished,
                         std::function<void(std::optional<std::string>)> ready) = 0;
        virtual void stop() = 0;
        // Seconds into the take where it plays now: its own clock, which on a busy desktop runs behind the
        // wall clock without anything being wrong.
        virtual double position() const = 0;
    };

    using Render = std::function<std::vector<Audition3::Clip>(
        const document::Opus&, const std::vector<Candidate3>&, bool matchFiles, std::stop_token)>;
    using PluginPlan = std::function<Candidate3(const ArrangementPlugin3&, const document::Opus&,
                                                const Selection3&, std::stop_token)>;

    struct Seams {
        std::function<std::shared_ptr<Player>()> player;
        // Runs `task` once on the main thread after `seconds`.
        std::function<void(double seconds, std::function<void()> task)> after;
        Render render;        // `Audition3::render`
        PluginPlan plugin;    // preflight, then `ArrangementHost3::plan`
        std::shared_ptr<platform::LanguageModel3> model;
    };

    struct ExportStamp {
        Uuid generation;
        std::string id;
        friend bool operator==(const ExportStamp&, const ExportStamp&) = default;
    };

    explicit IdeaSession3(QObject* parent = nullptr);
    // Any seam left empty takes its real form.
    IdeaSession3(Seams seams, QObject* parent = nullptr);
    // Asks every worker to stop and waits for them.
    ~IdeaSession3() override;

    void reset();
    void generate(const document::Opus& project, const Selection3& scope, const std::string& prompt, bool model,
                  Idea3 method);
    void generate(const document::Opus& project, const Selection3& scope, const ArrangementPlugin3& plugin);
    void prepare(const document::Opus& project, std::vector<Candidate3> candidates, const std::string& origin);
    void select(int index);
    void play(const std::string& device, bool compare);
    void stop();
    void confirmExternal();

    const std::vector<Candidate3>& ideas() const noexcept { return ideas_; }
    const std::vector<Audition3::Clip>& clips() const noexcept { return clips_; }
    int selected() const noexcept { return selected_; }
    std::int64_t compareBar() const noexcept { return compareBar_; }
    bool busy() const noexcept { return busy_; }
    const std::string& status() const noexcept { return status_; }
    const std::string& origin() const noexcept { return origin_; }
    const std::set<std::string>& heard() const noexcept { return heard_; }
    const std::set<std::string>& exported() const noexcept { return exported_; }
    bool listening() const noexcept { return listening_; }
    const Uuid& token() const noexcept { return token_; }

    const Audition3::Clip* current() const;
    const Candidate3* candidate() const;
    bool canKeep() const;
    std::optional<ExportStamp> exportStamp() const;

    void setSelected(int index);
    void setCompareBar(int bar);
    void setStatus(const std::string& text);
    void setExported(std::set<std::string> ids);

    // For QML.
    QVariantList ideaList() const;
    QVariantList clipList() const;
    QString statusText() const { return QString::fromStdString(status_); }
    void setStatusText(const QString& text) { setStatus(text.toStdString()); }
    QString originText() const { return QString::fromStdString(origin_); }
    QStringList heardList() const;
    QStringList exportedList() const;
    void setExportedList(const QStringList& ids);
    QVariantMap currentMap() const;
    QVariantMap candidateMap() const;
    QVariantMap exportStampMap() const;

    Q_INVOKABLE void selectTake(int index) { select(index); }
    Q_INVOKABLE void playTake(const QString& device, bool compare) { play(device.toStdString(), compare); }
    Q_INVOKABLE void stopTake() { stop(); }
    Q_INVOKABLE void confirmHeard() { confirmExternal(); }

signals:
    void ideasChanged();
    void clipsChanged();
    void selectedChanged();
    void compareBarChanged();
    void busyChanged();
    void statusChanged();
    void originChanged();
    void heardChanged();
    void exportedChanged();
    void listeningChanged();
    void auditionChanged();

private:
    struct Task {
        std::stop_source stop;
    };
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Runs `work` on a worker of its own under `task`'s stop; `land` gets its outcome on the main thread.
    template <class T>
    void onWorker(const std::shared_ptr<Task>& task, std::function<T(std::stop_token)> work,
                  std::function<void(std::optional<T>, std::exception_ptr)> land);
    bool wanted(const Uuid& token, const std::shared_ptr<Task>& task) const;
    void fail(std::exception_ptr error, bool lookup);
    void direction(const document::Opus& project, const Selection3& scope, Idea3 idea, bool byModel,
                   const Uuid& token, const std::shared_ptr<Task>& task);

    void setIdeas(std::vector<Candidate3> ideas);
    void setClips(std::vector<Audition3::Clip> clips);
    void setBusy(bool busy);
    void setOrigin(const std::string& origin);
    void setHeard(std::set<std::string> ids);
    void setListening(bool listening);

    Seams seams_;
    std::vector<Candidate3> ideas_;
    std::vector<Audition3::Clip> clips_;
    int selected_ = 0;
    std::int64_t compareBar_ = 0;
    bool busy_ = false;
    std::string status_;
    std::string origin_;
    std::set<std::string> heard_;
    std::set<std::string> exported_;
    bool listening_ = false;
    std::shared_ptr<Player> preview_;
    Uuid token_ = Uuid::make();
    std::shared_ptr<Task> task_;
    std::vector<Worker> workers_;
};

}  // namespace quillmar::ideas
