#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace quillmar::frame {

// Where the desktop's text-scaling factor comes from.
class TextScaleSource3 : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The desktop's text-scaling factor (1 is the standard size); none while it cannot be read.
    virtual std::optional<double> factor() const = 0;

signals:
    void changed();
};

// GNOME's org.gnome.desktop.interface text-scaling-factor through the settings portal, asked without
// blocking; none until (and unless) the portal answers.
std::unique_ptr<TextScaleSource3> desktopTextScaleSource();

// The interface's one text size: the desktop's text-scaling factor where it can be read, otherwise 1.
// Linux has no dynamic type sizes, so a factor of 1.5 or more stands for the accessibility sizes.
class TextSize3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(double factor READ factor NOTIFY changed)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY changed)

public:
    static constexpr double accessibilityFactor = 1.5;

    explicit TextSize3(std::unique_ptr<TextScaleSource3> desktop, QObject* parent = nullptr);
    // Over the desktop portal, made on first use. Use it from the main thread.
    static TextSize3& shared();
    // Tests put a source of their own behind the shared size.
    void setSource(std::unique_ptr<TextScaleSource3> source);

    double factor() const noexcept { return factor_; }
    bool accessibility() const noexcept { return factor_ >= accessibilityFactor; }
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    std::unique_ptr<TextScaleSource3> desktop_;
    double factor_ = 1;
};

// What QML sees as the singleton `TextSize3`: one per engine over the shared size.
class TextSizeView : public QObject {
    Q_OBJECT
    Q_PROPERTY(double factor READ factor NOTIFY changed)
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY changed)

public:
    explicit TextSizeView(QObject* parent = nullptr);
    double factor() const { return TextSize3::shared().factor(); }
    bool accessibility() const { return TextSize3::shared().accessibility(); }

signals:
    void changed();
};

}  // namespace quillmar::frame
