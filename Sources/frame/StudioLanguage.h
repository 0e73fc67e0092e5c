#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// The process's one interface-language switch, observable by the views. It keeps core/Lang (the flag
// `tr2` reads) equal to itself, so plain C++ code and QML bindings always show the same language.
class StudioLanguage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)

public:
    // Starts from the stored "english" setting, else from the first preferred interface language.
    StudioLanguage(platform::Defaults& defaults, const QStringList& uiLanguages, QObject* parent = nullptr);

    // The instance of the process over the process-wide settings and QLocale::uiLanguages(), made on
    // first use (from any thread) and living until the process ends. Use it from the main thread.
    static StudioLanguage& shared();

    bool english() const noexcept { return english_; }
    // Stores the choice under "english" every time (a setting bound elsewhere may have changed the stored
    // value meanwhile); observers hear only a change. A failed store keeps the new choice for this run.
    void setEnglish(bool english);

    // The text in this language: the English label of a Chinese text (as stored when it has none), and
    // the message form of status texts. QML passes `english` so its bindings follow the switch.
    Q_INVOKABLE QString label(const QString& zh, bool english) const;
    Q_INVOKABLE QString status(const QString& text, bool english) const;
    // One of two literals written side by side.
    Q_INVOKABLE QString pick(const QString& zh, const QString& en, bool english) const { return english ? en : zh; }

signals:
    void englishChanged(bool english);

private:
    platform::Defaults& defaults_;
    bool english_ = false;
};

// What QML sees as the singleton `StudioLanguage`: one per engine, passing everything to the shared
// instance. (A QObject handed to several engines in turn stops notifying the later ones.)
class StudioLanguageView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)

public:
    explicit StudioLanguageView(QObject* parent = nullptr);

    bool english() const { return StudioLanguage::shared().english(); }
    void setEnglish(bool english) { StudioLanguage::shared().setEnglish(english); }
    Q_INVOKABLE QString label(const QString& zh, bool english) const { return StudioLanguage::shared().label(zh, english); }
    Q_INVOKABLE QString status(const QString& text, bool english) const {
        return StudioLanguage::shared().status(text, english);
    }
    Q_INVOKABLE QString pick(const QString& zh, const QString& en, bool english) const { return english ? en : zh; }

signals:
    void englishChanged(bool english);
};

}  // namespace quillmar::frame
