#pragma once

#include <QObject>
#include <QQmlEngine>

#include <memory>
#include <optional>

namespace quillmar::frame {

// Where the desktop's wish for fewer see-through surfaces comes from.
class TransparencySource3 : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the desktop asks for high contrast; none while it cannot be read.
    virtual std::optional<bool> opaque() const = 0;
signals:
    void changed();
};

// The settings portal's org.freedesktop.appearance contrast (1: higher contrast), asked without blocking;
// none until (and unless) the portal answers.
std::unique_ptr<TransparencySource3> desktopTransparencySource();

// The interface's one reduce-transparency flag: the desktop's high-contrast preference where it can be
// read, otherwise false. Translucent fills turn opaque while it is on.
class ReduceTransparency3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool opaque READ opaque NOTIFY changed)

public:
    explicit ReduceTransparency3(std::unique_ptr<TransparencySource3> desktop, QObject* parent = nullptr);
    // Over the desktop portal, made on first use. Use it from the main thread.
    static ReduceTransparency3& shared();
    // Tests put a source of their own behind the shared flag.
    void setSource(std::unique_ptr<TransparencySource3> source);

    bool opaque() const noexcept { return opaque_; }
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    std::unique_ptr<TransparencySource3> desktop_;
    bool opaque_ = false;
};

// What QML sees as the singleton `ReduceTransparency3` of Quillmar.Frame: one per engine over the shared flag.
class ReduceTransparencyView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ReduceTransparency3)
    QML_SINGLETON
    Q_PROPERTY(bool opaque READ opaque NOTIFY changed)

public:
    explicit ReduceTransparencyView(QObject* parent = nullptr);
    bool opaque() const { return ReduceTransparency3::shared().opaque(); }

signals:
    void changed();
};

}  // namespace quillmar::frame
