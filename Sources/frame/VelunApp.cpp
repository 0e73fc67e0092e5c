#include "frame/VelunApp.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QtDebug>

#include <malloc.h>

#include <memory>

#include "core/StartMarks.h"
#include "frame/NextFrame.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "frame/StudioTypes.h"
#include "updater/MacInstall3.h"

namespace quillmar::frame {

VelunApp::VelunApp(platform::Defaults& defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      studio_((startMarks::mark("app"), makeStudio(true, std::nullopt, defaults))),
      updates_(defaults),
      termination_() {
    startMarks::mark("studio");
    registerStudioTypes();
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (const auto& make = windowShell().makePreferences) preferences_ = make(studio_.get(), defaults, this);
    updateCommands_ = new MacUpdateCommands3(&updates_, [this] { openUpdates(); }, StudioLanguage::shared().english(), this);
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, updateCommands_, &MacUpdateCommands3::setEnglish);
    followQtTexts(StudioLanguage::shared().english());
    connect(&StudioLanguage::shared(), &StudioLanguage::englishChanged, this, &VelunApp::followQtTexts);
    skin_ = new TrackedSetting3(defaults, QString::fromUtf8(skinKey.data(), skinKey.size()), TrackedSetting3::Kind::skin,
                                QString::fromUtf8(rawValue(defaultSkin).data()), nullptr, this);
    startMarks::mark("services");
}

VelunApp::~VelunApp() {
    // Windows go before the objects they show.
    delete studioWindow_;
    delete updatesWindow_;
    delete settingsWindow_;
}

QQuickWindow* VelunApp::make(const char* file) {
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/quillmar/windows/") + QLatin1String(file)));
    // Qt reads a broken component's required properties and crashes: its errors are told instead.
    if (!component.isReady()) {
        qWarning().noquote() << "Could not make the window" << file << component.errorString();
        return nullptr;
    }
    QObject* made = component.createWithInitialProperties({{"app", QVariant::fromValue(this)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning().noquote() << "Could not make the window" << file << component.errorString();
        delete made;
        return nullptr;
    }
    window->installEventFilter(this);
    return window;
}

void VelunApp::followQtTexts(bool english) {
    if (qtTexts_) {
        QCoreApplication::removeTranslator(qtTexts_.get());
        qtTexts_.reset();
    }
    if (english) return;
    auto texts = std::make_unique<QTranslator>();
    // Without the translations installed Qt keeps its English; nothing else depends on them.
    if (!texts->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    QCoreApplication::installTranslator(texts.get());
    qtTexts_ = std::move(texts);
}

bool VelunApp::start() {
    studioWindow_ = make("StudioWindow.qml");
    startMarks::mark("studio-window");
    if (!studioWindow_) return false;
    auto& windows = WindowRegistry3::shared();
    windows.add(QStringLiteral("studio"), studioWindow_);
    // A maker outliving this application makes nothing.
    QPointer<VelunApp> self(this);
    windows.addMaker(QStringLiteral("studio.updates"), [self] { return self ? self->updatesWindow() : nullptr; });
    windows.addMaker(QStringLiteral("settings"), [self] { return self ? self->settingsWindow() : nullptr; });
    // The update observer runs for the studio window's life and ends with it.
    updates_.observe(studioWindow_);
    atNextFrame(studioWindow_, [self] {
        startMarks::mark("first-frame");
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            // A freshly installed build has now really started: the one it replaced may go.
            updater::MacInstall3::confirmStart();
            if (!self) return;
            // The window root is made now, behind the frame already on screen.
            self->painted_ = true;
            emit self->paintedChanged();
            // Start-up leaves the compiler's and the first layout's garbage behind; the idle window gives
            // it back once it is shown.
            self->settle();
        }, Qt::QueuedConnection);
    });
    studioWindow_->show();
    startMarks::mark("shown");
    return true;
}

QQuickWindow* VelunApp::side(QPointer<QQuickWindow>& slot, const char* file) {
    if (!slot) slot = make(file);
    return slot;
}

QQuickWindow* VelunApp::updatesWindow() { return side(updatesWindow_, "UpdatesWindow.qml"); }

QQuickWindow* VelunApp::settingsWindow() { return side(settingsWindow_, "SettingsWindow.qml"); }

void VelunApp::settle() {
    engine_.collectGarbage();
    malloc_trim(0);
}

void VelunApp::openSettings() { openWindow(QStringLiteral("settings")); }

void VelunApp::openUpdates() { openWindow(QStringLiteral("studio.updates")); }

void VelunApp::returnToStudio() {
    // Without a window manager nobody else hands the keyboard back.
    if (studioWindow_ && studioWindow_->isVisible()) studioWindow_->requestActivate();
}

bool VelunApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        bool others = false;
        for (QQuickWindow* w : {studioWindow_.data(), updatesWindow_.data(), settingsWindow_.data()}) {
            if (w && w != watched && w->isVisible()) others = true;
        }
        if (!others && !termination_.quitIfAllowed()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int VelunApp::run(int& argc, char** argv) {
    QGuiApplication app(argc, argv);
    registerStudioTypes();
    VelunApp studio(platform::defaults());
    studio.termination()->install();
    if (!studio.start()) return 1;
    return app.exec();
}

}  // namespace quillmar::frame
