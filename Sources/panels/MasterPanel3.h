#pragma once

// The master panel: the seven settings of the project's master bus, measuring and exporting the mix.
// It keeps no copy of the settings; each released fader installs a whole new project.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string_view>

#include "core/Master3.h"
#include "desk/Desk3.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct MasterField3 {
    std::string_view key;
    std::string_view zh;
    std::string_view en;
    double lower;
    double upper;
    double Master3::*field;
};

// The panel's rows, in order, with the ranges that validation accepts.
const std::vector<MasterField3>& masterFields();
// The settings of a new project.
Master3 masterReset();

class MasterState3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(QString meters READ meters NOTIFY changed)

public:
    explicit MasterState3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool english() const { return english_; }
    void setEnglish(bool value);
    QVariantList fields() const;
    QString meters() const;

    Q_INVOKABLE void set(const QString& key, double value);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void measure();
    Q_INVOKABLE void exportMix();

signals:
    void changed();

private:
    QPointer<desk::Desk3> desk_;
    frame::Links3 watch_;
    bool english_ = false;
};

}  // namespace quillmar::panels
