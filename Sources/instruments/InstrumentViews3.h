#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <vector>

#include "frame/StudioSkin.h"
#include "instruments/StageFrame3.h"

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// The instrument stage's decisions for QML: what shows at the view's size, over the stage model, the
// stored switches and the embedding view's flags. Everything is recomputed on every change.
class InstrumentModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY inputsChanged)
    Q_PROPERTY(double width MEMBER width_ WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(double height MEMBER height_ WRITE setHeight NOTIFY inputsChanged)
    Q_PROPERTY(int computerOctave READ computerOctave WRITE setComputerOctave NOTIFY inputsChanged)
    Q_PROPERTY(bool focusedKeys READ focusedKeys WRITE setFocusedKeys NOTIFY inputsChanged)
    Q_PROPERTY(bool floatingPedals READ floatingPedals WRITE setFloatingPedals NOTIFY inputsChanged)
    Q_PROPERTY(bool compactStage READ compactStage WRITE setCompactStage NOTIFY inputsChanged)
    Q_PROPERTY(bool showKeyHints READ showKeyHints WRITE setShowKeyHints NOTIFY inputsChanged)
    Q_PROPERTY(bool doubleLarge READ doubleLarge WRITE setDoubleLarge NOTIFY inputsChanged)
    Q_PROPERTY(bool singleLarge READ singleLarge WRITE setSingleLarge NOTIFY inputsChanged)
    Q_PROPERTY(bool pinDials READ pinDials WRITE setPinDials NOTIFY inputsChanged)
    Q_PROPERTY(bool twoRows READ twoRows NOTIFY changed)
    Q_PROPERTY(bool large READ large NOTIFY changed)
    Q_PROPERTY(bool dials READ dials NOTIFY changed)
    Q_PROPERTY(double surfaceWidth READ surfaceWidth NOTIFY changed)
    Q_PROPERTY(double padding READ padding NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(int track READ track NOTIFY changed)
    Q_PROPERTY(QVariantList boardPitches READ boardPitches NOTIFY changed)
    Q_PROPERTY(QString nameplate READ nameplate NOTIFY changed)
    Q_PROPERTY(QString instrumentName READ instrumentName NOTIFY changed)
    Q_PROPERTY(bool classical READ classical NOTIFY changed)

public:
    explicit InstrumentModel3(QObject* parent = nullptr);

    QObject* stage() const;
    void setStage(QObject* stage);
    void setWidth(double w);
    void setHeight(double h);
    int computerOctave() const { return int(in_.computerOctave); }
    void setComputerOctave(int o);
    bool focusedKeys() const { return in_.focusedKeys; }
    void setFocusedKeys(bool v);
    bool floatingPedals() const { return in_.floatingPedals; }
    void setFloatingPedals(bool v);
    bool compactStage() const { return in_.compactStage; }
    void setCompactStage(bool v);
    bool showKeyHints() const { return in_.showKeyHints; }
    void setShowKeyHints(bool v);
    bool doubleLarge() const { return in_.doubleLarge; }
    void setDoubleLarge(bool v);
    bool singleLarge() const { return in_.singleLarge; }
    void setSingleLarge(bool v);
    bool pinDials() const { return in_.pinDials; }
    void setPinDials(bool v);

    bool twoRows() const { return frame_.twoRows; }
    bool large() const { return frame_.large; }
    bool dials() const { return frame_.dials; }
    double surfaceWidth() const { return frame_.surfaceWidth; }
    double padding() const { return frame_.padding; }
    double spacing() const { return frame_.spacing; }
    QString kind() const;
    QString hint() const { return frame_.hint ? QString::fromStdString(*frame_.hint) : QString(); }
    int track() const { return int(in_.track); }
    QVariantList boardPitches() const;
    // The toolbar's nameplate: the guitar's source, "ELECTRIC BASS", "STUDIO KIT", "CONCERT HARP", else
    // the English name, in upper case.
    QString nameplate() const;
    // The instrument's name in the language of the stage's `enMode`.
    QString instrumentName() const;
    bool classical() const;

    const StageInputs3& inputs() const noexcept { return in_; }
    const StageFrame3& frame() const noexcept { return frame_; }
    stage::Studio* studio() const;

signals:
    void inputsChanged();
    void changed();

private:
    void refresh();

    QPointer<QObject> stage_;
    frame::Links3 links_;
    StageInputs3 in_;
    StageFrame3 frame_;
    double width_ = 0;
    double height_ = 0;
};

// A piano key's name for assistive technology: pitch, solfège ("升" before it in Chinese, " sharp" after
// it in English on a black key) and, when it has any, its computer keys, "/" read as " or " / " 或 ".
QString accessibleKeyName(std::int64_t pitch, const std::string& keys, bool english);

// The keys of the stage's keyboard in one canvas: pressed keys from the stage's held notes (or the key
// practice lights), the fills of the skin, the key letters and the note or scale labels. It also lays out
// the decorative band above the keys and reports the sizes QML frames the scroll view with.
class KeyboardCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double areaWidth MEMBER areaWidth_ WRITE setAreaWidth NOTIFY modelChanged)
    Q_PROPERTY(double areaHeight MEMBER areaHeight_ WRITE setAreaHeight NOTIFY modelChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY modelChanged)
    Q_PROPERTY(double band READ band NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(double keyHeight READ keyHeight NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList pitches READ pitches NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList zoneCentres READ zoneCentres NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList accessibleKeys READ accessibleKeys NOTIFY accessibleKeysChanged)
    Q_PROPERTY(QString keyHint READ keyHint NOTIFY layoutChanged)
    Q_PROPERTY(bool answerMode READ answerMode NOTIFY layoutChanged)
    Q_PROPERTY(bool keysEnabled READ keysEnabled NOTIFY layoutChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)
    Q_PROPERTY(int highestHeld READ highestHeld NOTIFY heldChanged)

public:
    explicit KeyboardCanvas3(QQuickItem* parent = nullptr);

    QObject* model() const { return model_; }
    void setModel(QObject* model);
    void setAreaWidth(double w);
    void setAreaHeight(double h);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    double band() const { return layout_.band; }
    double contentWidth() const { return layout_.contentWidth; }
    double keyHeight() const { return layout_.keyHeight; }
    QVariantList pitches() const;
    // The horizontal centre of every zone, for the octave-follow scroll.
    QVariantList zoneCentres() const;
    // One entry per key of the piano, lowest first, for its accessible children: the zone's index, the
    // pitch, the accessible frame (a black key's whole zone, the uncovered lower 0.39 of a white key's) and
    // the name by pitch, solfège and computer key.
    QVariantList accessibleKeys() const { return accessibleKeys_; }
    // What every accessible key says it does, in the stage's language.
    QString keyHint() const;
    // An ear-practice game waits for a key as its answer.
    bool answerMode() const;
    // No version of the practice phrase plays.
    bool keysEnabled() const;
    bool english() const;
    // Previews a piano key on the stage, as an answer to the game when asked.
    Q_INVOKABLE void preview(int pitch, bool answer);
    QString identity() const;
    // The highest held pitch, or −1.
    int highestHeld() const;
    // The zone to centre when the computer octave changes, or −1 when nothing scrolls.
    Q_INVOKABLE int followIndex() const;

    const KeyboardLayout3& layout() const noexcept { return layout_; }
    void paint(QPainter* painter) override;
    // The keys canvas of `layout` for `skin` with `held` pitches pressed.
    static void draw(QPainter& p, const KeyboardLayout3& layout, frame::StudioSkin skin,
                     const std::vector<std::int64_t>& pressed, const std::map<std::int64_t, std::string>& hints,
                     bool compactLabels);

signals:
    void modelChanged();
    void layoutChanged();
    void identityChanged();
    void heldChanged();
    void accessibleKeysChanged();

private:
    void relayout();
    QVariantList makeAccessibleKeys() const;
    std::vector<std::int64_t> pressed() const;

    QPointer<InstrumentModel3> model_;
    frame::Links3 links_;
    double areaWidth_ = 0;
    double areaHeight_ = 0;
    frame::StudioSkin skin_ = frame::defaultSkin;
    KeyboardLayout3 layout_;
    std::map<std::int64_t, std::string> hints_;
    QString identity_;
    QVariantList accessibleKeys_;
    QPointer<QObject> heldFrom_;
    QMetaObject::Connection heldLink_;
};

// The band above the keys: the track's picture, or a gradient with capsules and the range in text; clear
// in the candy skins.
class KeyBand3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int track MEMBER track_ WRITE setTrack NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)

public:
    explicit KeyBand3(QQuickItem* parent = nullptr);
    void setTrack(int track);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    void paint(QPainter* painter) override;
    static void draw(QPainter& p, double w, double b, int track, frame::StudioSkin skin);
    // "CELLO   ·   C2 – C6"; empty outside the catalogue.
    static QString caption(int track);

signals:
    void changed();

private:
    int track_ = 0;
    frame::StudioSkin skin_ = frame::defaultSkin;
};

// The drum kit picture with the held pads outlined over it.
class KitCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)

public:
    explicit KitCanvas3(QQuickItem* parent = nullptr);
    QObject* stage() const { return stage_; }
    void setStage(QObject* stage);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QPointer<QObject> stage_;
    QMetaObject::Connection link_;
    frame::StudioSkin skin_ = frame::defaultSkin;
};

// Adds `Instrument` to the frame's view registry.
void registerInstrumentViews();

}  // namespace quillmar::instrument
