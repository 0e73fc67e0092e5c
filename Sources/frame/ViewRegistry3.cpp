/*
 * Keeps views by name in hash tables, so that a host can find a view's URL, the properties it
 * takes and its placeholder title. Registrations and bare declarations are stored apart, and a
 * registration wins when both exist. QML goes through ViewRegistryView, which forwards to the one
 * shared registry and passes on its change signal. In strict runs a made view is also noted and
 * checked against what was registered for it.
 */
#include "frame/ViewRegistry3.h"

#include <QMetaProperty>
#include <QtGlobal>

#include <algorithm>

namespace quillmar::frame {

namespace {

// Whether a QML property of C++ type `actual` holds what the registration calls `declared`.
bool sameType(const QString& declared, const QByteArray& actual) {
    // Any pointer type passes, so a property typed as a particular QObject subclass still
    // satisfies "QtObject".
    if (declared == QLatin1String("QtObject")) return actual.endsWith('*');
    if (declared == QLatin1String("var")) return actual == "QVariant" || actual == "QJSValue";
    if (declared == QLatin1String("real")) return actual == "double";
    if (declared == QLatin1String("string")) return actual == "QString";
    if (declared == QLatin1String("color")) return actual == "QColor";
    if (declared == QLatin1String("bool") || declared == QLatin1String("int")) return actual == declared.toLatin1();
    // Other types must match by their full C++ name, with or without the pointer star: a declared
    // "Foo" accepts "Foo" and "Foo*".
    return actual == declared.toLatin1() || actual == declared.toLatin1() + '*';
}

}  // namespace

ViewRegistry3& ViewRegistry3::shared() {
    // Never deleted, so it stays valid for objects torn down late at exit.
    static ViewRegistry3* registry = new ViewRegistry3;
    return *registry;
}

void ViewRegistry3::add(const QString& name, const QUrl& url, QList<ViewProperty3> properties) {
    const auto found = views_.constFind(name);
    if (found != views_.cend() && found->url == url) {
        // With the URL unchanged only the property list is replaced, and changed() is not emitted:
        // bindings on the names do not run again.
        views_[name].properties = std::move(properties);
        return;
    }
    views_.insert(name, Entry{url, std::move(properties)});
    emit changed();
}

void ViewRegistry3::remove(const QString& name) {
    if (views_.remove(name) > 0) emit changed();
}

void ViewRegistry3::setTitle(const QString& name, const QString& chinese, const QString& english) {
    titles_.insert(name, {chinese, english});
}

void ViewRegistry3::declare(const QString& name, QList<ViewProperty3> properties) {
    declarations_.insert(name, std::move(properties));
}

QList<ViewProperty3> ViewRegistry3::properties(const QString& name) const {
    const auto found = views_.constFind(name);
    // A registered view with an empty list answers that empty list, not an earlier declaration.
    return found != views_.cend() ? found->properties : declarations_.value(name);
}

QStringList ViewRegistry3::names() const {
    QStringList list = views_.keys();
    // QHash gives its keys in no fixed order; sorting makes the list repeatable.
    std::sort(list.begin(), list.end());
    return list;
}

QVariantMap ViewRegistry3::declared(const QString& name) const {
    QVariantMap out;
    for (const ViewProperty3& p : properties(name)) out.insert(p.name, p.type);
    return out;
}

QString ViewRegistry3::title(const QString& name, bool english) const {
    const auto found = titles_.constFind(name);
    if (found == titles_.cend()) return {};
    return english ? found->second : found->first;
}

bool ViewRegistry3::strict() {
#ifndef NDEBUG
    return true;
#else
    // Read once per process, so setting the variable after the first call has no effect. Its
    // presence counts, not its value.
    static const bool test = qEnvironmentVariableIsSet("QUILLMAR_TEST");
    return test;
#endif
}

void ViewRegistry3::report(const QString& host, const QString& name, const QStringList& undeclared,
                           const QObject* item) const {
    if (!strict()) return;
    for (const QString& p : undeclared)
        qCritical("View contract: host %s gives %s the undeclared property \"%s\"", qPrintable(host),
                  qPrintable(name), qPrintable(p));
    // Undeclared properties are reported even without an item; only the type checks need one.
    if (!item) return;
    const QMetaObject* meta = item->metaObject();
    // Reads the registered views alone, so a name that is merely declared has nothing checked
    // here.
    for (const ViewProperty3& p : views_.value(name).properties) {
        const int index = meta->indexOfProperty(p.name.toUtf8().constData());
        if (index < 0) {
            qCritical("View contract: %s declares \"%s\", which its view does not have", qPrintable(name),
                      qPrintable(p.name));
            continue;
        }
        const QByteArray actual = meta->property(index).metaType().name();
        if (!sameType(p.type, actual))
            qCritical("View contract: %s declares \"%s\" as %s, but its view holds %s", qPrintable(name),
                      qPrintable(p.name), qPrintable(p.type), actual.constData());
    }
}

ViewRegistryView::ViewRegistryView(QObject* parent) : QObject(parent) {
    connect(&ViewRegistry3::shared(), &ViewRegistry3::changed, this, &ViewRegistryView::changed);
}

void ViewRegistryView::made(const QString& host, const QString& name, const QStringList& undeclared,
                            QObject* item) const {
    ViewRegistry3& registry = ViewRegistry3::shared();
    // Outside strict runs nothing is noted either, so the registry's made() list stays empty.
    if (!ViewRegistry3::strict()) return;
    registry.noteMade(host, name);
    registry.report(host, name, undeclared, item);
}

}  // namespace quillmar::frame
