/*
 * Checks which installed fonts the design and weight roles end up with. QFontInfo tells the face
 * matched for a request, while laying out a text shows the faces that supply its glyphs, which can
 * differ when a character is missing from the first. The results depend on the Noto fonts being
 * available to the program.
 */
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "frame/FontRoles.h"

using namespace quillmar::frame;

namespace {

// The families that actually draw a text, in order of the runs.
QStringList drawnFamilies(const QFont& font, const QString& text) {
    // Glyph runs exist only after a line has been created between beginLayout and endLayout;
    // without these steps the list would be empty.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) families.append(run.rawFont().familyName());
    return families;
}

}  // namespace

TEST(FontRoles, LatinAndChineseResolveToTheNotoFaces) {
    struct Case { FontDesign design; const char* latin; const char* chinese; };
    const Case cases[] = {
        {FontDesign::standard, "Noto Sans", "Noto Sans CJK SC"},
        {FontDesign::rounded, "Noto Sans", "Noto Sans CJK SC"},
        {FontDesign::serif, "Noto Serif", "Noto Serif CJK SC"},
    };
    for (const Case& c : cases) {
        for (FontWeight weight : {FontWeight::regular, FontWeight::semibold, FontWeight::bold, FontWeight::black}) {
            QFont font = studioFont(c.design, weight, 15);
            EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.latin));
            // Comparing with a list of one name also requires a single run, so a text split
            // between two fonts fails even if the first is right.
            EXPECT_EQ(drawnFamilies(font, QStringLiteral("Themes")), QStringList{QString::fromLatin1(c.latin)});
            EXPECT_EQ(drawnFamilies(font, QStringLiteral("皮肤")), QStringList{QString::fromLatin1(c.chinese)});
        }
    }
}

TEST(FontRoles, BoldIsDrawnBolderThanRegular) {
    QFont regular = studioFont(FontDesign::standard, FontWeight::regular, 15);
    QFont bold = studioFont(FontDesign::standard, FontWeight::bold, 15);
    EXPECT_GT(QFontInfo(bold).weight(), QFontInfo(regular).weight());
    EXPECT_EQ(QFontInfo(bold).pixelSize(), 15);
}

// With equal advances a changing number keeps its width: "111" takes as much room as "888".
TEST(FontRoles, ReadoutDigitsHaveEqualAdvances) {
    for (FontDesign design : {FontDesign::rounded, FontDesign::serif}) {
        for (double size : {13.0, 15.0, 22.0}) {
            QFontMetricsF metrics(studioFont(design, FontWeight::bold, size));
            double zero = metrics.horizontalAdvance(QLatin1Char('0'));
            for (char digit = '1'; digit <= '9'; ++digit)
                EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit << " " << size;
        }
    }
}

TEST(FontRoles, UnknownRoleNamesFallBackToTheSystemRegularFace) {
    // Neither "comic" nor "heavy" is a known role name, so design and weight each have to fall
    // back on their own.
    Fonts fonts;
    QFont font = fonts.font(QStringLiteral("comic"), QStringLiteral("heavy"), 12);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST(FontRoles, TheMonospacedDesignGivesEqualAdvancesToLettersAndFiguresAtTheMediumWeight) {
    QFont font = studioFont(FontDesign::monospaced, FontWeight::medium, 10);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
    QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(QLatin1Char('0'));
    // The sample mixes narrow and wide characters, such as i and W, which differ in width in a
    // proportional face.
    for (QChar c : QStringLiteral("C#4.iWm3")) EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(c), advance) << c.toLatin1();
    // Only the number of runs is checked here, so the Chinese character may come from any one
    // family.
    EXPECT_EQ(drawnFamilies(font, QStringLiteral("拍")).size(), 1);
    EXPECT_EQ(fontDesign("monospaced"), FontDesign::monospaced);
    EXPECT_EQ(fontWeight("medium"), FontWeight::medium);
}
