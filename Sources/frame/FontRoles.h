#pragma once

#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include "frame/StudioSkin.h"

// The interface's font roles. Latin text is set in Noto Sans or Noto Serif and Chinese in Noto Sans CJK SC
// or Noto Serif CJK SC, by a family list so each character takes the first face that has it. Noto has no
// rounded design: "rounded" uses the sans faces. The monospaced design sets Latin text in DejaVu Sans Mono
// (fontconfig counts Noto's CJK mono face as dual-width, not fixed pitch) and Chinese in Noto Sans Mono CJK SC.
namespace quillmar::frame {

enum class FontWeight { regular, medium, semibold, bold, black };

// Latin family first, then the Chinese one, then the sans faces as the last resort.
QStringList fontFamilies(FontDesign design);
QFont studioFont(FontDesign design, FontWeight weight, double pixelSize);

std::optional<FontDesign> fontDesign(const QString& name);  // "system" (or "standard"), "rounded", "serif", "monospaced"
std::optional<FontWeight> fontWeight(const QString& name);  // "regular", "medium", "semibold", "bold", "black"

class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The role's font; unknown names give the system design at the regular weight.
    Q_INVOKABLE QFont font(const QString& design, const QString& weight, double pixelSize) const;
};

}  // namespace quillmar::frame
