#include "frame/ViewRegistry3.h"

#include <algorithm>

namespace quillmar::frame {

ViewRegistry3& ViewRegistry3::shared() {
    static ViewRegistry3* registry = new ViewRegistry3;
    return *registry;
}

void ViewRegistry3::add(const QString& name, const QUrl& url) {
    if (views_.value(name) == url && views_.contains(name)) return;
    views_.insert(name, url);
    emit changed();
}

void ViewRegistry3::remove(const QString& name) {
    if (views_.remove(name) > 0) emit changed();
}

QStringList ViewRegistry3::names() const {
    QStringList list = views_.keys();
    std::sort(list.begin(), list.end());
    return list;
}

ViewRegistryView::ViewRegistryView(QObject* parent) : QObject(parent) {
    connect(&ViewRegistry3::shared(), &ViewRegistry3::changed, this, &ViewRegistryView::changed);
}

}  // namespace quillmar::frame
