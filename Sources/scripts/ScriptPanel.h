#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/Song.h"
#include "desk/ExportFile3.h"
#include "scripts/ScoreDrafts.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scripts {

// The state behind the stage's score script panel: the shared drafts as this view sees them, staging an
// example or an opened file (asking before an edited draft is overwritten), and running the draft on a
// worker against a copy of the stage song. One per shown panel and engine; main thread only.
class ScriptPanel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScriptPanelModel)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool abc READ abc WRITE setAbc NOTIFY abcChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY textChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingName READ pendingName NOTIFY pendingChanged)
    Q_PROPERTY(quillmar::desk::ExportFile3 exportFile READ exportFile NOTIFY textChanged)
    Q_PROPERTY(QString exportName READ exportName NOTIFY abcChanged)

public:
    // The score script run: source, a copy of the stage song, the ABC flag; throws with its message.
    using Runner = std::function<Song(const std::string& source, const Song& song, bool abc)>;

    // A text waiting for the user's consent before it overwrites the draft of its language.
    struct Replacement {
        QString text;
        bool abc = false;
    };

    // Files larger than this (1 MiB) are refused; one byte more is read to tell.
    static constexpr std::int64_t fileLimit = 1'048'576;

    explicit ScriptPanel(QObject* parent = nullptr);
    // `runner` replaces the score script run (tests answer on demand); `drafts` the shared drafts.
    ScriptPanel(Runner runner, ScoreDrafts& drafts, QObject* parent = nullptr);
    ~ScriptPanel() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    void setStudio(stage::Studio* studio);

    // The stage song's title, for the header.
    QString title() const;
    bool abc() const noexcept { return drafts_->abc(); }
    void setAbc(bool abc) { drafts_->setAbc(abc); }
    // The current draft: the ABC one while `abc`, else the JavaScript one.
    QString text() const { return drafts_->draft(drafts_->abc()); }
    void setText(const QString& text) { drafts_->setDraft(drafts_->abc(), text); }
    QString message() const { return message_; }
    bool running() const noexcept { return task_.has_value(); }
    bool canApply() const { return !text().trimmed().isEmpty(); }
    bool asking() const noexcept { return pending_.has_value(); }
    const std::optional<Replacement>& pending() const noexcept { return pending_; }
    QString pendingName() const;
    desk::ExportFile3 exportFile() const;
    QString exportName() const;

    // Offers `text` as the new draft of its language: at once when that draft is the text, the example
    // or empty, else after the confirmation.
    Q_INVOKABLE void stage(const QString& text, bool abc);
    Q_INVOKABLE void example() { stage(ScoreDrafts::example(abc()), abc()); }
    void replace(const Replacement& replacement);
    // The confirmation's two answers; either way the question goes away.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void dismiss();

    // Loads the chosen file into a draft after its checks; never runs it.
    void read(const std::filesystem::path& file);
    Q_INVOKABLE void read(const QString& file) { read(std::filesystem::path(file.toStdString())); }
    // The open or save dialog failed with these words (a cancelled dialog calls nothing).
    Q_INVOKABLE void failed(const QString& words);
    // The save dialog wrote the file of this name; the message line confirms it.
    Q_INVOKABLE void exported(const QString& fileName);

    Q_INVOKABLE void run(bool play);
    Q_INVOKABLE void cancel();
    // Cancels any run and closes the panel (the stage's sheet goes empty).
    Q_INVOKABLE void close();

signals:
    void studioChanged();
    void titleChanged();
    void abcChanged();
    void textChanged();
    void messageChanged();
    void runningChanged();
    void pendingChanged();

private:
    void setMessage(QString message);
    void answered(std::uint64_t job, std::optional<Song> song, bool play, const std::string& error);

    Runner runner_;
    ScoreDrafts* drafts_;
    QPointer<stage::Studio> studio_;
    QMetaObject::Connection song_;
    QString message_;
    std::optional<std::uint64_t> task_;
    std::uint64_t jobs_ = 0;
    std::optional<Replacement> pending_;
};

}  // namespace quillmar::scripts
