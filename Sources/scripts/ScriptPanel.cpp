/*
 * Lets the user edit one of two shared drafts and run it against the stage song. Text from an
 * example or a file goes through stage, which either replaces the draft or parks the text in
 * pending_ until confirm or dismiss. A run copies the source and the song, hands them to a pool
 * worker and gets its answer back through a queued call to answered. task_ holds the number of the
 * awaited run, so clearing it is enough to have a late answer ignored.
 */
#include "scripts/ScriptPanel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "scripts/ScoreScript.h"
#include "stage/Studio.h"

namespace quillmar::scripts {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The words of the exception being handled, as the user reads them.
std::string currentWords() { return describeFailure(std::current_exception(), Lang::english()); }

// Reads at most `limit` bytes of `file`; the descriptor is closed on every way out. Throws
// `SystemFailure` when the file cannot be opened or read.
std::string readAtMost(const std::filesystem::path& file, std::size_t limit) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started from another thread
    // meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw SystemFailure::of("无法读取文件", file, errno);
    std::string data(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        // One call may deliver fewer bytes than asked for, so reading goes on until the limit or
        // the end of the file; a call interrupted by a signal is repeated.
        const ssize_t n = ::read(fd, data.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw SystemFailure::of("无法读取文件", file, error);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);  // a failure to close loses nothing that was read
    data.resize(got);
    return data;
}

}  // namespace

ScriptPanel::ScriptPanel(QObject* parent)
    : ScriptPanel([](const std::string& source, const Song& song, bool abc) { return ScoreScript::run(source, song, abc); },
                  ScoreDrafts::shared(), parent) {}

// The drafts are not owned and must outlive the panel. The connections below have the panel as
// their context, so Qt removes them when it is destroyed.
ScriptPanel::ScriptPanel(Runner runner, ScoreDrafts& drafts, QObject* parent)
    : QObject(parent), runner_(std::move(runner)), drafts_(&drafts) {
    // A language switch also changes which draft text() returns, so textChanged has to follow
    // abcChanged.
    connect(drafts_, &ScoreDrafts::abcChanged, this, [this] {
        setMessage({});
        emit abcChanged();
        emit textChanged();
    });
    // Edits to the draft that is not on show stay silent, since text, canApply and exportFile
    // depend on the shown one alone.
    connect(drafts_, &ScoreDrafts::notationChanged, this, [this] {
        if (abc()) emit textChanged();
    });
    connect(drafts_, &ScoreDrafts::javascriptChanged, this, [this] {
        if (!abc()) emit textChanged();
    });
}

// A panel that goes away abandons its run: the answer finds no panel and is dropped.
ScriptPanel::~ScriptPanel() = default;

QObject* ScriptPanel::studioObject() const { return studio_.data(); }

// An object of another type casts to null, which detaches the current studio.
void ScriptPanel::setStudioObject(QObject* studio) { setStudio(qobject_cast<stage::Studio*>(studio)); }

void ScriptPanel::setStudio(stage::Studio* studio) {
    if (studio == studio_) return;
    // Without this, title changes of the former studio would still reach the panel. On the first
    // call song_ is an empty connection and nothing happens.
    QObject::disconnect(song_);
    studio_ = studio;
    if (studio_) song_ = connect(studio_, &stage::Studio::songChanged, this, &ScriptPanel::titleChanged);
    emit studioChanged();
    emit titleChanged();
}

QString ScriptPanel::title() const { return studio_ ? q(studio_->song().title) : QString(); }

QString ScriptPanel::pendingName() const {
    if (!pending_) return {};
    return pending_->abc ? QStringLiteral("ABC") : QStringLiteral("JavaScript");
}

desk::ExportFile3 ScriptPanel::exportFile() const {
    const QByteArray bytes = text().toUtf8();
    return desk::ExportFile3{Bytes(std::string(bytes.constData(), std::size_t(bytes.size()))),
                             abc() ? desk::ExportFile3::Format::abc : desk::ExportFile3::Format::js};
}

QString ScriptPanel::exportName() const { return abc() ? QStringLiteral("Velun.abc") : QStringLiteral("Velun.js"); }

void ScriptPanel::setMessage(QString message) {
    if (message == message_) return;
    message_ = std::move(message);
    emit messageChanged();
}

void ScriptPanel::stage(const QString& text, bool abc) {
    // The draft compared is that of the offered language, not the shown one: opening a .js file
    // while ABC is shown asks about the JavaScript draft.
    const QString& draft = drafts_->draft(abc);
    if (draft == text || draft == ScoreDrafts::example(abc) || draft.isEmpty()) {
        replace({text, abc});
        return;
    }
    // A second offer made before the first is answered takes its place.
    pending_ = Replacement{text, abc};
    emit pendingChanged();
}

void ScriptPanel::replace(const Replacement& replacement) {
    // The text goes in before the language switches, so listeners woken by abcChanged already read
    // the new draft.
    drafts_->setDraft(replacement.abc, replacement.text);
    drafts_->setAbc(replacement.abc);
    setMessage({});
}

void ScriptPanel::confirm() {
    if (!pending_) return;
    const Replacement replacement = std::move(*pending_);
    // Moving the value out leaves the optional engaged, so it needs the reset. This comes before
    // replace so that asking() is already false when the draft's signals go out.
    pending_.reset();
    emit pendingChanged();
    replace(replacement);
}

void ScriptPanel::dismiss() {
    if (!pending_) return;
    pending_.reset();
    emit pendingChanged();
}

void ScriptPanel::failed(const QString& words) { setMessage(words); }

void ScriptPanel::exported(const QString& fileName) {
    setMessage(QString::fromUtf8(tr2("已导出 ", "Exported ")) + fileName);
}

void ScriptPanel::read(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Lowers ASCII letters only, whatever the locale, so "Tune.ABC" is taken as ".abc".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (extension != ".abc" && extension != ".js") {
        setMessage(q(tr2("请选择 .abc 或 .js 纯文本文件。", "Choose a plain-text .abc or .js file.")));
        return;
    }
    std::string data;
    try {
        data = readAtMost(file, std::size_t(fileLimit) + 1);
    } catch (...) {
        setMessage(q(currentWords()));
        return;
    }
    if (data.size() > std::size_t(fileLimit)) {
        setMessage(q(tr2("文件需小于或等于 1 MiB。", "Files must be 1 MiB or smaller.")));
        return;
    }
    // A zero byte is valid UTF-8, so it needs a test of its own.
    if (!text::validUtf8(data) || data.find('\0') != std::string::npos) {
        setMessage(q(tr2("请将脚本保存为 UTF-8 纯文本。", "Save the score as UTF-8 text.")));
        return;
    }
    // The byte order mark is dropped after the size check and so counts towards the limit.
    if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
    stage(q(data), extension == ".abc");
}

void ScriptPanel::run(bool play) {
    if (task_ || !studio_) return;
    if (studio_->running()) studio_->stop(true, false);
    const std::string source = text().toStdString();
    const Song song = studio_->song();
    const bool abc = this->abc();
    setMessage({});
    // Numbers are not reused: if run 1 is cancelled and run 2 started, the late answer of 1 does
    // not match task_ and is ignored.
    const std::uint64_t job = ++jobs_;
    task_ = job;
    emit runningChanged();
    QPointer<ScriptPanel> self(this);
    // The worker gets its own copies of the runner, source and song, because the panel may be gone
    // before it ends. It carries self along but does not look through it.
    QThreadPool::globalInstance()->start([self, runner = runner_, source, song, abc, job, play] {
        std::optional<Song> result;
        std::string error;
        try {
            result = runner(source, song, abc);
        } catch (...) {
            error = currentWords();
        }
        // Posted to the application object, which does not depend on the panel's life. The call
        // runs on that object's thread, where self is tested just before use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, job, result = std::move(result), play, error = std::move(error)]() mutable {
                if (self) self->answered(job, std::move(result), play, error);
            },
            Qt::QueuedConnection);
    });
}

void ScriptPanel::answered(std::uint64_t job, std::optional<Song> song, bool play, const std::string& error) {
    // A cancelled run's answer, or one overtaken by a later run, changes nothing.
    if (task_ != job) return;
    task_.reset();
    emit runningChanged();
    if (!song) {
        setMessage(q(error));
        return;
    }
    // The studio may have been destroyed while the worker ran; the result is then dropped.
    if (!studio_) return;
    studio_->applyScript(std::move(*song), play);
    studio_->setSheet("");
}

// The worker is not stopped: it runs on to its own end and its answer is ignored. A new run may
// start beside it at once.
void ScriptPanel::cancel() {
    if (!task_) return;
    task_.reset();
    emit runningChanged();
}

void ScriptPanel::close() {
    cancel();
    if (studio_) studio_->setSheet("");
}

}  // namespace quillmar::scripts
