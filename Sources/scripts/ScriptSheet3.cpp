/*
 * Runs a production script on a copy of the desk's score and installs the outcome only in a
 * second, separate step. A preview notes the score revision, works on a pool thread and comes back
 * through finished, which keeps the new score as the proposal and shows its differences as the
 * message. Applying compares the noted revision with the present one before it hands the proposal
 * to the desk.
 */
#include "scripts/ScriptSheet3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <string>
#include <utility>

#include "core/Failure.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "scripts/Production3.h"

namespace quillmar::scripts {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ScriptSheet3::ScriptSheet3(QObject* parent)
    : QObject(parent), code_(exampleCode()), message_(introduction()) {}

// The first line is worded in the interface language at the time of the call. The curve stops at
// beat 8 or at the end of the score, whichever comes first: with an end of 6, Math.min(end,8)
// gives 6.
QString ScriptSheet3::exampleCode() {
    return q(std::string("// ") + tr2("第 1 轨，8 拍渐强", "Track 1, crescendo over 8 beats")) +
           QStringLiteral("\nconst p = studio.part(0)\nconst end = studio.at(score.bars.length)\n"
                          "studio.curve(0, \"expression\",\n    [[0,0.45],[Math.min(end,8),1]], \"smooth\")");
}

QString ScriptSheet3::introduction() {
    return q(tr2("先预览修改，再作为一次编辑应用。只运行自己审阅过的脚本。",
                 "Preview changes and apply them as a single edit. Only run scripts you have reviewed."));
}

void ScriptSheet3::setDeskObject(QObject* desk) {
    auto* typed = qobject_cast<desk::Desk3*>(desk);
    if (typed == desk_) return;
    desk_ = typed;
    emit deskChanged();
}

void ScriptSheet3::setCode(const QString& code) {
    if (code == code_) return;
    code_ = code;
    emit codeChanged();
    proposal_.reset();
    setMessage(q(tr2("脚本已修改，请重新预览", "Script changed. Preview again.")));
    emit stateChanged();
}

void ScriptSheet3::setMessage(QString message) {
    if (message == message_) return;
    message_ = std::move(message);
    emit messageChanged();
}

void ScriptSheet3::preview() {
    if (!desk_ || busy_) return;
    busy_ = true;
    emit stateChanged();
    // Copied together with its revision before the worker starts, so both describe the same state.
    // The copy also returns to finished, where differences compares against the score the script
    // really saw.
    const document::Opus earlier = desk_->session().current().score;
    from_ = desk_->session().scoreRevision();
    const std::string source = code_.toStdString();
    QPointer<ScriptSheet3> self(this);
    QThreadPool::globalInstance()->start([self, earlier, source] {
        std::optional<document::Opus> result;
        std::string error;
        try {
            result = scripted(earlier, source);
        } catch (const Failure& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = e.what();
        }
        // A closed sheet is gone by now, and its answer goes nowhere.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result), earlier, error = std::move(error)]() mutable {
                if (self) self->finished(std::move(result), earlier, error);
            },
            Qt::QueuedConnection);
    });
}

void ScriptSheet3::finished(std::optional<document::Opus> result, const document::Opus& earlier, std::string error) {
    busy_ = false;
    const bool english = Lang::english();
    if (!result) {
        // A failed preview also discards the proposal of an earlier one, so apply cannot install a
        // result the message no longer describes.
        proposal_.reset();
        setMessage(q(english ? frame::label(error, true) : error));
    } else {
        const std::vector<std::string> lines = differences(*result, earlier, english);
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
        // Moved only after differences has read it. A result without changes is kept as well and
        // can be applied.
        proposal_ = std::move(result);
        setMessage(lines.empty() ? q(tr2("无变化", "No changes")) : q(text));
    }
    emit stateChanged();
}

void ScriptSheet3::apply() {
    if (!desk_ || busy_) return;
    // The proposal is a whole score, so installing it over a newer one would lose the edits made
    // since. A preview taken at revision 12 is refused once the score is at 13.
    if (!proposal_ || !from_ || *from_ != desk_->session().scoreRevision()) {
        setMessage(q(tr2("版本冲突，请重新预览", "The project changed. Preview again.")));
        return;
    }
    desk_->install(*proposal_, document::StudioAction3::script);
    close();
}

void ScriptSheet3::close() {
    if (desk_) desk_->setSheet(std::nullopt);
}

}  // namespace quillmar::scripts
