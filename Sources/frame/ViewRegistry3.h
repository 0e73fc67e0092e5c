#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillmar::frame {

// Where views of other libraries meet the windows that host them. A view library registers each of its
// components by the view's name (from a registration function the program's entry calls); a host only
// looks names up, so the shell never links the view libraries. An unregistered name answers an empty URL,
// and `RegisteredView3` then shows a placeholder whose objectName is that name.
class ViewRegistry3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)

public:
    using QObject::QObject;

    // The process's one registry, made on first use. Use it from the main thread.
    static ViewRegistry3& shared();

    // Registers (or replaces) the component at `url` under `name`.
    void add(const QString& name, const QUrl& url);
    void remove(const QString& name);

    Q_INVOKABLE QUrl url(const QString& name) const { return views_.value(name); }
    Q_INVOKABLE bool has(const QString& name) const { return views_.contains(name); }
    QStringList names() const;

signals:
    void changed();

private:
    QHash<QString, QUrl> views_;
};

// The registry as QML sees it: one object per engine over the shared registry.
class ViewRegistryView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)

public:
    explicit ViewRegistryView(QObject* parent = nullptr);

    Q_INVOKABLE QUrl url(const QString& name) const { return ViewRegistry3::shared().url(name); }
    Q_INVOKABLE bool has(const QString& name) const { return ViewRegistry3::shared().has(name); }
    QStringList names() const { return ViewRegistry3::shared().names(); }

signals:
    void changed();
};

}  // namespace quillmar::frame
