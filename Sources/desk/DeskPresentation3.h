#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "desk/Sheet3.h"

namespace quillmar::desk {

// What the window shows over the open project: the editor tab, the sheet and the progress of a running
// render. Each property has a signal of its own and notifies only on a change, so a view of the tab is
// not redrawn by progress ticks. `rendering` follows `progress`: true exactly while it holds a value.
class DeskPresentation3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // The sheet's identifier; empty when none is shown.
    Q_PROPERTY(QString sheet READ sheetValue WRITE setSheetValue NOTIFY sheetChanged)
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)
    // A fraction 0 … 1, or undefined while nothing renders.
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY progressChanged)

public:
    explicit DeskPresentation3(QObject* parent = nullptr) : QObject(parent) {}

    int tab() const noexcept { return tab_; }
    void setTab(int tab);

    std::optional<Sheet3> sheet() const noexcept { return sheet_; }
    void setSheet(std::optional<Sheet3> sheet);
    QString sheetValue() const;
    // An identifier that names no sheet closes the sheet.
    void setSheetValue(const QString& identifier);

    bool rendering() const noexcept { return rendering_; }

    std::optional<double> progress() const noexcept { return progress_; }
    void setProgress(std::optional<double> progress);
    QVariant progressValue() const;

signals:
    void tabChanged();
    void sheetChanged();
    void renderingChanged();
    void progressChanged();

private:
    int tab_ = 0;
    std::optional<Sheet3> sheet_;
    bool rendering_ = false;
    std::optional<double> progress_;
};

}  // namespace quillmar::desk
