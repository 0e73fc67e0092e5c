/*
 * Turns a design, a weight and a pixel size into a QFont. QML calls Fonts::font() with names,
 * which fontDesign() and fontWeight() parse into enum values, and studioFont() builds the font
 * from the family list of the design. The parsers return nothing for an unknown name, so the
 * choice of a fallback lies with the caller.
 */
#include "frame/FontRoles.h"

namespace quillmar::frame {

QStringList fontFamilies(FontDesign design) {
    if (design == FontDesign::monospaced)
        return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans"),
                QStringLiteral("Noto Sans CJK SC")};
    if (design == FontDesign::serif)
        return {QStringLiteral("Noto Serif"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans"),
                QStringLiteral("Noto Sans CJK SC")};
    // Serves both the standard and the rounded design.
    return {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")};
}

QFont studioFont(FontDesign design, FontWeight weight, double pixelSize) {
    QFont font;
    font.setFamilies(fontFamilies(design));
    // The hint guides Qt's choice of a substitute when none of the listed families is installed.
    font.setStyleHint(design == FontDesign::serif        ? QFont::Serif
                      : design == FontDesign::monospaced ? QFont::Monospace
                                                         : QFont::SansSerif);
    if (design == FontDesign::monospaced) font.setFixedPitch(true);
    switch (weight) {
    case FontWeight::regular: font.setWeight(QFont::Normal); break;
    case FontWeight::medium: font.setWeight(QFont::Medium); break;
    case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
    case FontWeight::bold: font.setWeight(QFont::Bold); break;
    case FontWeight::black: font.setWeight(QFont::Black); break;
    }
    // Rounds to whole pixels but not below 1, since QFont rejects a pixel size of 0: 13.6 gives 14
    // and 0.3 gives 1. A size of zero or less leaves the default size in place.
    if (pixelSize > 0) font.setPixelSize(std::max(1, qRound(pixelSize)));
    return font;
}

// The match is exact and case-sensitive, so "Serif" gives no design.
std::optional<FontDesign> fontDesign(const QString& name) {
    if (name == QLatin1String("system") || name == QLatin1String("standard")) return FontDesign::standard;
    if (name == QLatin1String("rounded")) return FontDesign::rounded;
    if (name == QLatin1String("serif")) return FontDesign::serif;
    if (name == QLatin1String("monospaced")) return FontDesign::monospaced;
    return std::nullopt;
}

std::optional<FontWeight> fontWeight(const QString& name) {
    if (name == QLatin1String("regular")) return FontWeight::regular;
    if (name == QLatin1String("medium")) return FontWeight::medium;
    if (name == QLatin1String("semibold")) return FontWeight::semibold;
    if (name == QLatin1String("bold")) return FontWeight::bold;
    if (name == QLatin1String("black")) return FontWeight::black;
    return std::nullopt;
}

QFont Fonts::font(const QString& design, const QString& weight, double pixelSize) const {
    return studioFont(fontDesign(design).value_or(FontDesign::standard),
                      fontWeight(weight).value_or(FontWeight::regular), pixelSize);
}

}  // namespace quillmar::frame
