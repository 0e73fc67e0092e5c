#pragma once

#include "learning/LearningViews.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/Opus.h"
#include "learning/PracticeLibrary3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::learning {

// The keep sheet: keeps the practice project as it is now as a new piece of the library. The project
// comes from `desk` (its current score) or from `setScore`.
class KeepPracticeModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(QObject* protection READ protectionObject WRITE setProtection NOTIFY protectionChanged)
    Q_PROPERTY(bool writing READ writing NOTIFY stateChanged)
    Q_PROPERTY(bool kept READ kept NOTIFY stateChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    // The problem, else the hint.
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)

public:
    explicit KeepPracticeModel3(QObject* parent = nullptr);

    QObject* deskObject() const;
    void setDesk(QObject* desk);
    QObject* protectionObject() const { return protection_; }
    void setProtection(QObject* guard);

    const std::optional<document::Opus>& score() const noexcept { return score_; }
    void setScore(std::optional<document::Opus> score);
    const std::optional<document::Opus>& savedScore() const noexcept { return saved_; }

    bool writing() const noexcept { return writing_; }
    bool kept() const { return saved_ && score_ && *saved_ == *score_; }
    QString problem() const { return problem_; }
    QString text() const;
    QString symbol() const { return kept() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("folder.badge.plus"); }
    QString status() const;

    // The button's action.
    Q_INVOKABLE void keep();

    // Called after a successful keep with the project as it was kept (before the title and new id).
    std::function<void(const document::Opus&)> onSaved;

signals:
    void deskChanged();
    void titleChanged();
    void protectionChanged();
    void stateChanged();
    void saved();

private:
    void follow();
    void setWriting(bool writing);

    QPointer<desk::Desk3> desk_;
    QPointer<PracticeGuard3> protection_;
    QString title_;
    std::optional<document::Opus> score_;
    std::optional<document::Opus> saved_;
    bool writing_ = false;
    QString problem_;
};

// The shelf of kept pieces: lists them newest first each time it comes on screen and opens a chosen one
// as a copy after a confirmation.
class PracticeShelfModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One map a piece in listing order: file (path), title (line 1), date (line 2, empty for a name of
    // fewer than three pieces).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY filesChanged)
    Q_PROPERTY(int count READ count NOTIFY filesChanged)
    Q_PROPERTY(QString label READ label NOTIFY filesChanged)
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool reading READ reading NOTIFY readingChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit PracticeShelfModel3(QObject* parent = nullptr);

    QVariantList rows() const;
    int count() const { return static_cast<int>(files_.size()); }
    QString label() const;
    QString selection() const { return selection_ ? QString::fromStdString(selection_->string()) : QString(); }
    QString error() const { return error_; }
    bool reading() const noexcept { return reading_; }
    bool visible() const noexcept { return visible_; }
    const std::vector<std::filesystem::path>& files() const noexcept { return files_; }

    // The shelf came on screen: list the pieces once. It left: a piece read meanwhile is dropped.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // A row chose a piece; the confirmation shows while it is selected.
    Q_INVOKABLE void select(const QString& file);
    // The confirmation went away, whichever way.
    Q_INVOKABLE void dismiss();
    // "Open in Studio".
    Q_INVOKABLE void load(const QString& file);

    // Opens the read piece (a copy with a new id) in the studio.
    std::function<void(const document::Opus&)> open;

    // The two lines of a row for a file name without its extension.
    struct RowTitle {
        QString title;
        QString date;
    };
    static RowTitle rowTitle(const QString& stem);

signals:
    void filesChanged();
    void selectionChanged();
    void errorChanged();
    void readingChanged();
    void visibleChanged();
    // After `open` was called, with the opened copy's id.
    void opened(const QString& id);
    // The same copy as project text, for hosts that open it through QML.
    void openedProject(const QString& text);

private:
    void setReading(bool reading);
    void setError(QString error);

    std::vector<std::filesystem::path> files_;
    std::optional<std::filesystem::path> selection_;
    QString error_;
    bool reading_ = false;
    bool visible_ = false;
};

}  // namespace quillmar::learning
