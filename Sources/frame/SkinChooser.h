#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include "frame/StudioSkin.h"

// What the skin chooser shows and does, apart from its drawing: the button's texts, whether the popup is
// open, the cards in order and the one to centre, and the choice. The chooser never writes the skin
// itself: a card emits `chosen` and the owner stores it, and the new value comes back through `skin`.
namespace quillmar::frame {

class SkinChooser : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SkinChooserModel)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QStringList cards READ cards CONSTANT)
    Q_PROPERTY(int centerIndex READ centerIndex NOTIFY skinChanged)
    Q_PROPERTY(QString label READ label NOTIFY englishChanged)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY englishChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY buttonTextChanged)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)

public:
    explicit SkinChooser(QObject* parent = nullptr);

    QString skin() const { return QString::fromUtf8(rawValue(skin_)); }
    void setSkin(const QString& raw);
    bool english() const { return english_; }
    void setEnglish(bool english);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    bool showing() const { return showing_; }

    // Raw values in the order of the cards.
    QStringList cards() const;
    // The card to centre when the list opens: the current skin's.
    int centerIndex() const { return static_cast<int>(skin_); }
    // "皮肤" / "Themes": the button's tooltip and accessibility label and the popup's heading.
    QString label() const;
    QString closeLabel() const;
    // The button's text: empty when compact.
    QString buttonText() const;
    // The current skin's title in the interface language (the button's accessibility value).
    QString value() const;

    Q_INVOKABLE QString title(const QString& raw) const;
    Q_INVOKABLE bool isCurrent(const QString& raw) const;

    // Opens the popup (already open: stays open).
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // A card was pressed: announces its skin (also the current one) and closes.
    Q_INVOKABLE void choose(const QString& raw);

signals:
    void skinChanged();
    void englishChanged();
    void compactChanged();
    void showingChanged();
    void buttonTextChanged();
    void valueChanged();
    void chosen(const QString& skin);

private:
    StudioSkin skin_ = defaultSkin;
    bool english_ = false;
    bool compact_ = false;
    bool showing_ = false;
};

}  // namespace quillmar::frame
