#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "performance/RackKeys3.h"
#include "performance/RackLayout3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::performance {

// The keyboard over the stage model.
class StudioKeys3 : public KeyStage3 {
public:
    explicit StudioKeys3(stage::Studio& studio) : studio_(studio) {}
    std::int64_t track() const override;
    std::int64_t oct() const override;
    void setOct(std::int64_t value) override;
    bool holds(std::int64_t contact) const override;
    bool panelOpen() const override;
    std::optional<Game> practice() const override;
    bool running() const override;
    void hit(std::int64_t contact, std::int64_t pitch, double position) override;
    void release(std::int64_t contact) override;
    void play() override;
    void stop() override;
    void pausePractice(bool exit) override;
    void hearPhrase() override;

private:
    stage::Studio& studio_;
};

// The desk's face for QML: the layout of the current size and the keyboard.
class RackModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* studio READ studio WRITE setStudio NOTIFY studioChanged)
    Q_PROPERTY(double width MEMBER width_ WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double height MEMBER height_ WRITE setHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool focusEnabled MEMBER focusEnabled_ NOTIFY layoutChanged)
    Q_PROPERTY(double t READ t NOTIFY layoutChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool compactFocus READ compactFocus NOTIFY layoutChanged)
    Q_PROPERTY(bool compactStage READ compactStage NOTIFY layoutChanged)
    Q_PROPERTY(bool fillHeight READ fillHeight NOTIFY layoutChanged)
    Q_PROPERTY(double stageHeight READ stageHeight NOTIFY layoutChanged)
    Q_PROPERTY(double topHeight READ topHeight NOTIFY layoutChanged)
    Q_PROPERTY(double boardHeight READ boardHeight NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double columnPadding READ columnPadding NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool board READ board NOTIFY layoutChanged)
    Q_PROPERTY(bool classical READ classical NOTIFY layoutChanged)
    Q_PROPERTY(int computerOctave READ computerOctave WRITE setComputerOctave NOTIFY computerOctaveChanged)

public:
    explicit RackModel3(QObject* parent = nullptr);
    ~RackModel3() override;

    QObject* studio() const;
    void setStudio(QObject* studio);
    void setWidth(double value);
    void setHeight(double value);

    double t() const { return layout().t; }
    bool narrow() const { return layout().narrow; }
    bool compactFocus() const { return layout().compactFocus; }
    bool compactStage() const { return layout().compactStage; }
    bool fillHeight() const { return layout().fillHeight; }
    double stageHeight() const { return layout().stageHeight; }
    double topHeight() const { return layout().topHeight; }
    double boardHeight() const { return layout().boardHeight; }
    double columnWidth() const { return layout().columnWidth; }
    double columnPadding() const { return layout().columnPadding; }
    int rows() const { return static_cast<int>(layout().rows); }
    bool board() const;
    bool classical() const;
    RackLayout3 layout() const;

    int computerOctave() const;
    void setComputerOctave(int value);

    // A key event from the desk's focus scope; true when the desk used it.
    Q_INVOKABLE bool handleKey(const QString& text, int key, bool down, bool autoRepeat, int modifiers);
    Q_INVOKABLE void releaseKeyboard();
    // The desk lost focus, a panel opened, or the window left the active phase.
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE void sceneLeft(bool background);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void backToStudio();

signals:
    void studioChanged();
    void layoutChanged();
    void computerOctaveChanged();

private:
    QPointer<stage::Studio> studio_;
    std::unique_ptr<StudioKeys3> stage_;
    std::unique_ptr<RackKeys3> keys_;
    double width_ = 0;
    double height_ = 0;
    bool focusEnabled_ = false;
};

// Registers "Rack" in the frame's view registry.
void registerPerformanceViews();

}  // namespace quillmar::performance
