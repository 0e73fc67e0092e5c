#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "desk/Desk3.h"
#include "tools/StudioRouting3.h"
#include "window/OptionLists3.h"

namespace quillmar::window {

// Option lists as the entries `ChoiceMenu3` builds its items from.
QVariantList menuEntries3(const std::vector<Option3>& options);

// The tool directory without its view: the directory surface's policy, the sections of the trimmed
// query, the tip of the current editor, each cell's kind and refusal, and the menus of the three
// choice cells. Everything is recomputed when the desk, the query, the switch or the language change.
class ToolDirectoryModel3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool hasTake READ hasTake WRITE setHasTake NOTIFY changed)
    Q_PROPERTY(bool stageReady READ stageReady WRITE setStageReady NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool advanced READ advanced WRITE setAdvanced NOTIFY advancedChanged)
    Q_PROPERTY(bool showTips READ showTips WRITE setShowTips NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(bool tipShown READ tipShown NOTIFY changed)
    Q_PROPERTY(QString tipText READ tipText NOTIFY changed)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY changed)
    Q_PROPERTY(double minimumCell READ minimumCell NOTIFY changed)
    // The trimmed query or the switch changed: the list goes back to its top.
    Q_PROPERTY(int listIdentity READ listIdentity NOTIFY listReset)

public:
    explicit ToolDirectoryModel3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool hasTake() const { return hasTake_; }
    void setHasTake(bool on);
    bool stageReady() const { return stageReady_; }
    void setStageReady(bool on);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool advanced() const { return advanced_; }
    void setAdvanced(bool on);
    bool showTips() const;
    void setShowTips(bool on);
    QString trimmed() const { return query_.trimmed(); }

    tools::StudioRouting3 policy() const;
    QVariantList sections() const;
    bool tipShown() const;
    QString tipText() const;
    bool noMatch() const;
    double minimumCell() const;
    int listIdentity() const { return identity_; }

    // Done: closes the sheet when one is shown.
    Q_INVOKABLE void done();
    // Handles the choices that are no requests (the WAV tail); false for a request to pass on.
    Q_INVOKABLE bool choose(const QString& request);
    Q_INVOKABLE void hideTips() { setShowTips(false); }
    // The entries of a choice cell ("tracks", "projects", "export"), each {title, request, enabled,
    // destructive, separator, menu, entries}.
    Q_INVOKABLE QVariantList menu(const QString& tool) const;

signals:
    void changed();
    void queryChanged();
    void advancedChanged();
    void listReset();

private:
    void watch();

    QPointer<desk::Desk3> desk_;
    QList<QMetaObject::Connection> watch_;
    bool hasTake_ = false;
    bool stageReady_ = false;
    QString query_;
    bool advanced_ = false;
    int identity_ = 0;
};

}  // namespace quillmar::window
