#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quillmar::frame {

// One property a registered view takes from its host: its name and its QML type ("QtObject", "var",
// "bool", "int", "real", "string").
struct ViewProperty3 {
    QString name;
    QString type;
};

// Where views of other libraries meet the windows that host them. A view library registers each of its
// components by the view's name, with the properties its root takes (from a registration function the
// program's entry calls); a host only looks names up, so the shell never links the view libraries.
// `RegisteredView3` hands a view only what it declares. An unregistered name answers an empty URL, and
// `RegisteredView3` then shows a placeholder under the title kept here for that name (or its host's).
class ViewRegistry3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)

public:
    using QObject::QObject;

    // The process's one registry, made on first use. Use it from the main thread.
    static ViewRegistry3& shared();

    // Registers (or replaces) the component at `url` under `name`, taking `properties`.
    void add(const QString& name, const QUrl& url, QList<ViewProperty3> properties = {});
    void remove(const QString& name);
    // The bilingual title a placeholder shows for a view that is not part of this build.
    void setTitle(const QString& name, const QString& chinese, const QString& english);
    // The properties a view that is not part of this build will take: its hosts are held to them already.
    void declare(const QString& name, QList<ViewProperty3> properties);

    Q_INVOKABLE QUrl url(const QString& name) const { return views_.value(name).url; }
    Q_INVOKABLE bool has(const QString& name) const { return views_.contains(name); }
    QStringList names() const;
    // Property name to type, of what the view registered (or only declared) under `name` takes.
    Q_INVOKABLE QVariantMap declared(const QString& name) const;
    QList<ViewProperty3> properties(const QString& name) const;
    // Whether `name` is registered or declared, so that what a host gives it can be checked.
    Q_INVOKABLE bool declares(const QString& name) const { return views_.contains(name) || declarations_.contains(name); }
    // The placeholder title for `name` in the given language; empty when none is kept.
    Q_INVOKABLE QString title(const QString& name, bool english) const;

    // Whether a broken contract is reported (debug builds and test runs) rather than passed over quietly.
    static bool strict();
    // Reports, in a strict run, each property that `host` gives the view `name` without it being declared,
    // and each declared property that the made view `item` lacks or holds under another type.
    void report(const QString& host, const QString& name, const QStringList& undeclared, const QObject* item) const;

    // Every view made through a host so far, as "host/name" (objectName of the host, or its parent's when
    // it has none). Tests read it to know that a walk reached the views it meant to.
    QStringList made() const { return made_; }
    void noteMade(const QString& host, const QString& name) { made_ << host + QLatin1Char('/') + name; }
    void clearMade() { made_.clear(); }

signals:
    void changed();

private:
    struct Entry {
        QUrl url;
        QList<ViewProperty3> properties;
    };
    QHash<QString, Entry> views_;
    QHash<QString, QPair<QString, QString>> titles_;
    QHash<QString, QList<ViewProperty3>> declarations_;
    QStringList made_;
};

// The registry as QML sees it: one object per engine over the shared registry.
class ViewRegistryView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(bool strict READ strict CONSTANT)

public:
    explicit ViewRegistryView(QObject* parent = nullptr);

    Q_INVOKABLE QUrl url(const QString& name) const { return ViewRegistry3::shared().url(name); }
    Q_INVOKABLE bool has(const QString& name) const { return ViewRegistry3::shared().has(name); }
    Q_INVOKABLE QVariantMap declared(const QString& name) const { return ViewRegistry3::shared().declared(name); }
    Q_INVOKABLE bool declares(const QString& name) const { return ViewRegistry3::shared().declares(name); }
    Q_INVOKABLE QString title(const QString& name, bool english) const {
        return ViewRegistry3::shared().title(name, english);
    }
    // Called by `RegisteredView3` when it makes a view; see ViewRegistry3::report.
    Q_INVOKABLE void made(const QString& host, const QString& name, const QStringList& undeclared, QObject* item) const;
    QStringList names() const { return ViewRegistry3::shared().names(); }
    bool strict() const { return ViewRegistry3::strict(); }

signals:
    void changed();
};

}  // namespace quillmar::frame
