#pragma once

#include <QObject>
#include <QString>

namespace quillmar::scripts {

// The score script panel's drafts, one per language, and the language last shown. They outlive the panel
// for as long as the program runs and are never written to disk. Main thread only.
class ScoreDrafts : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool abc READ abc WRITE setAbc NOTIFY abcChanged)
    Q_PROPERTY(QString notation READ notation WRITE setNotation NOTIFY notationChanged)
    Q_PROPERTY(QString javascript READ javascript WRITE setJavascript NOTIFY javascriptChanged)

public:
    explicit ScoreDrafts(QObject* parent = nullptr);

    // The process's drafts, made on first use.
    static ScoreDrafts& shared();

    // The shipped examples: an eight-line ABC tune and a 28-line JavaScript score.
    static QString abcExample();
    static QString javascriptExample();
    static QString example(bool abc) { return abc ? abcExample() : javascriptExample(); }

    bool abc() const noexcept { return abc_; }
    void setAbc(bool abc);
    const QString& notation() const noexcept { return notation_; }
    void setNotation(const QString& text);
    const QString& javascript() const noexcept { return javascript_; }
    void setJavascript(const QString& text);

    const QString& draft(bool abc) const noexcept { return abc ? notation_ : javascript_; }
    void setDraft(bool abc, const QString& text) { abc ? setNotation(text) : setJavascript(text); }

signals:
    void abcChanged();
    void notationChanged();
    void javascriptChanged();

private:
    bool abc_ = false;
    QString notation_;
    QString javascript_;
};

}  // namespace quillmar::scripts
