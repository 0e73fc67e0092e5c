#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "ideas/PluginLibrary3.h"

namespace quillmar::ideas {

// What the arrangement plug-in panel shows and does, over one plug-in folder. Every action runs at once
// on the main thread (plug-in files are at most 16 KiB) and ends with a fresh scan; an error shows in
// `problem` with its message unchanged and the list as a fresh scan finds it.
class PluginPanel3Model : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The plug-in folder; empty for the user's own.
    Q_PROPERTY(QString library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY inventoryChanged)
    Q_PROPERTY(QStringList rejected READ rejected NOTIFY inventoryChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY importingChanged)
    // The entry awaiting confirmation of its removal: its map as in `entries`, empty for none.
    Q_PROPERTY(QVariantMap remove READ removing NOTIFY removeChanged)

public:
    explicit PluginPanel3Model(QObject* parent = nullptr);

    const PluginLibrary3& folder() const noexcept { return library_; }
    void setFolder(PluginLibrary3 library);
    const PluginLibrary3::Inventory& inventory() const noexcept { return inventory_; }
    // The shipped example's loader; tests make it fail.
    std::function<ArrangementPlugin3()> example = &ArrangementPlugin3::example;

    QString library() const;
    void setLibrary(const QString& directory);
    QVariantList entries() const;
    QStringList rejected() const;
    QString problem() const { return QString::fromStdString(problem_); }
    bool importing() const noexcept { return importing_; }
    void setImporting(bool importing);
    QVariantMap removing() const;

    // A scan with no action.
    Q_INVOKABLE void reload();
    // The chosen file (a local path or a file URL): read, installed, reloaded.
    Q_INVOKABLE void install(const QString& file);
    // The switch of entry `index`: nothing when `enabled` is its state already.
    Q_INVOKABLE void setEnabled(int index, bool enabled);
    Q_INVOKABLE void askRemove(int index);
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void dismissRemove();
    // The plug-in to preview, as plug-in JSON the owner parses again; empty (and `problem` set) when
    // the example cannot be loaded.
    Q_INVOKABLE QString pluginJson(int index) const;
    Q_INVOKABLE QString exampleJson();
    // "Velocity 10 · 1/2     Transpose 2 · 2/4" in the given language.
    Q_INVOKABLE QString stepsText(int index, bool english) const;

    static std::string json(const ArrangementPlugin3& plugin);
    static std::string steps(const ArrangementPlugin3& plugin, bool english);

signals:
    void libraryChanged();
    void inventoryChanged();
    void problemChanged();
    void importingChanged();
    void removeChanged();

private:
    template <class Action>
    void run(Action action);
    void setProblem(std::string problem);
    const PluginLibrary3::Entry* entry(int index) const;

    PluginLibrary3 library_;
    bool custom_ = false;
    PluginLibrary3::Inventory inventory_;
    std::string problem_;
    bool importing_ = false;
    std::optional<PluginLibrary3::Entry> remove_;
};

}  // namespace quillmar::ideas
