/*
 * Builds the studio menu as variant lists from the focused values of one window, and runs a chosen
 * entry through the target that is focused at that moment. Changes in language, in the "english"
 * setting, in focus and in the focused source lead to recheck, which compares a fresh snapshot
 * with shown_ before it emits itemsChanged. The getters work from the registry and the source on
 * each call, so no target or policy is kept between drawing the menu and choosing from it.
 */
#include "window/StudioMenus3.h"

#include <QVariantMap>

#include "frame/FocusRegistry3.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "tools/StudioTool3.h"

namespace quillmar::window {

namespace {

using tools::StudioTool3;
using T = StudioTool3;

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

StudioMenus3::StudioMenus3(QObject* parent) : StudioMenus3(platform::defaults(), parent) {}

StudioMenus3::StudioMenus3(platform::Defaults& defaults, QObject* parent) : QObject(parent), defaults_(&defaults) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &StudioMenus3::recheck);
    // A stored "english" value wins over the language flag, so a write to that key can change the
    // menu while the flag itself stays the same.
    connect(&frame::SettingChanges3::shared(), &frame::SettingChanges3::changed, this, [this](const QString& key) {
        if (key == QLatin1String("english")) recheck();
    });
}

void StudioMenus3::setWindow(QQuickWindow* window) {
    if (window == window_) return;
    // Without this, focus moves in the previous window would go on triggering rechecks here. On
    // the first call the handle is still empty and disconnecting it does nothing.
    disconnect(focusWatch_);
    window_ = window;
    if (frame::FocusRegistry3* registry = frame::FocusRegistry3::of(window)) {
        focusWatch_ = connect(registry, &frame::FocusRegistry3::changed, this, [this] {
            watchSource();
            recheck();
        });
    }
    // Needs window_ already assigned, because source() looks the registry up through it. A window
    // without a registry yields no source, which also drops the old source's connection.
    watchSource();
    emit windowChanged();
    recheck();
}

void StudioMenus3::recheck() {
    // The title depends on english alone and needs no slot of its own. Any further value the menu
    // shows must join this list, or its changes go unannounced. shown_ starts empty, so the first
    // recheck differs from these four values and emits.
    QVariantList now{english(), hasTarget(), canReturnToArrangement(), items()};
    if (now == shown_) return;
    // Stored before the signal, so a handler that leads back into recheck compares with the new
    // state.
    shown_ = std::move(now);
    emit itemsChanged();
}

MenuTargetSource3* StudioMenus3::source() const {
    frame::FocusRegistry3* registry = frame::FocusRegistry3::of(window_);
    if (!registry) return nullptr;
    return qobject_cast<MenuTargetSource3*>(registry->values().studioMenu.data());
}

void StudioMenus3::watchSource() {
    MenuTargetSource3* now = source();
    // watched_ is a guarded pointer: a destroyed source reads as null here, and Qt has already
    // removed its connection.
    if (now == watched_) return;
    disconnect(sourceWatch_);
    watched_ = now;
    if (now) sourceWatch_ = connect(now, &MenuTargetSource3::menuTargetChanged, this, &StudioMenus3::recheck);
}

bool StudioMenus3::english() const {
    // A missing value or one of another type falls through to the language flag.
    const auto stored = defaults_->object("english");
    if (stored && std::holds_alternative<bool>(*stored)) return std::get<bool>(*stored);
    return frame::StudioLanguage::shared().english();
}

QString StudioMenus3::title() const { return english() ? QStringLiteral("Studio") : QStringLiteral("制作台"); }

StudioMenuLayout3 StudioMenus3::layout() const {
    StudioMenuLayout3 l;
    l.english = english();
    if (MenuTargetSource3* s = source()) {
        // A source may exist and still have no target; the policy then stays empty, just as
        // without a source.
        if (auto target = s->menuTarget()) l.policy = target->policy;
    }
    return l;
}

bool StudioMenus3::hasTarget() const { return layout().policy.has_value(); }

bool StudioMenus3::canReturnToArrangement() const {
    frame::FocusRegistry3* registry = frame::FocusRegistry3::of(window_);
    return registry && registry->values().returnToArrangement;
}

QVariantList StudioMenus3::items() const {
    QVariantList out;
    if (canReturnToArrangement()) return out;
    // Taken once, so the whole list is built from one policy and one language; each call to
    // layout() asks the source again.
    const StudioMenuLayout3 l = layout();
    if (!l.policy) return out;
    auto entry = [&](StudioTool3 t) {
        return QVariantMap{{"kind", "tool"},
                           {"title", q(tools::title(t, l.english))},
                           {"tool", q(tools::raw(t))},
                           {"shortcut", t == T::strudel ? QStringLiteral("Ctrl+Shift+J") : QString()}};
    };
    auto list = [&](std::initializer_list<StudioTool3> tools) {
        QVariantList entries;
        for (StudioTool3 t : l.available(std::vector<StudioTool3>(tools))) entries << entry(t);
        return entries;
    };
    auto sub = [&](const char* zh, const char* en, QVariantList entries) {
        return QVariantMap{{"kind", "submenu"}, {"title", l.english ? QString(en) : QString::fromUtf8(zh)},
                           {"entries", entries}};
    };
    out << QVariantMap{{"kind", "separator"}};
    // Appending a list to a list adds its elements, so these tools sit at the top level. If the
    // policy allows only learn and take of the four, the result is separator, learn, take,
    // separator and the three submenus, which are added even when their entries are empty.
    out << list({T::learn, T::instruments, T::record, T::take});
    out << QVariantMap{{"kind", "separator"}};
    QVariantList editors;
    for (StudioTool3 t : l.available(tools::editors)) editors << entry(t);
    out << sub("编辑器", "Editors", editors);
    out << sub("效果器", "Effects", list({T::blueprint, T::compare, T::units}));
    out << sub("进阶工具", "Advanced", list({T::strudel, T::script, T::arrange}));
    return out;
}

void StudioMenus3::directory() {
    if (MenuTargetSource3* s = source())
        if (auto target = s->menuTarget()) target->directory();
}

void StudioMenus3::returnToArrangement() {
    frame::FocusRegistry3* registry = frame::FocusRegistry3::of(window_);
    if (!registry) return;
    // The action is copied out first, so it outlives a change of the registry's values that
    // running it may cause.
    if (auto action = registry->values().returnToArrangement) action();
}

void StudioMenus3::open(const QString& tool) {
    // Takes the raw name that items() puts under "tool"; a name that does not parse is ignored
    // before any target is asked for.
    const auto t = tools::parseStudioTool3(tool.toStdString());
    if (!t) return;
    if (MenuTargetSource3* s = source())
        if (auto target = s->menuTarget()) target->open(*t);
}

}  // namespace quillmar::window
