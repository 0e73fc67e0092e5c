/*
 * Renders the test sheets in each skin and checks the result in two ways. The first test saves a
 * picture per sheet and skin and only asks that enough distinct colours were drawn. The second
 * reads single pixels from the widget sheet and compares them with fixed colours. Both build a
 * fresh Scene per case, with the skin passed as an initial property, so no state carries over
 * between skins.
 */
#include <QDir>
#include <QImage>
#include <QSet>

#include "Scene.h"
#include "frame/Fader.h"

using quillmar::testing::distance;
using quillmar::testing::Scene;

namespace {

const QStringList skins{"classic", "celadon", "candy", "candyPink", "candyBlue",
                        "candyGreen", "rose", "sky", "mint"};

struct Set {
    const char* name;
    const char* sheet;
    QVariantMap properties;
    bool chooser = false;
};

// A failed ASSERT returns from this helper only; the caller still goes on to grab and save its
// picture.
void openChooser(Scene& scene) {
    QObject* chooser = scene.find<QQuickItem>("chooser");
    ASSERT_NE(chooser, nullptr);
    auto* model = chooser->property("model").value<QObject*>();
    QMetaObject::invokeMethod(model, "open");
    scene.settle(250);
}

// Distinct colours of an image: a blank or single-colour picture means nothing was drawn.
int colours(const QImage& image) {
    // Reads every second pixel in both directions, about a quarter of the image, so the count is a
    // lower bound.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(Screens, EverySkinDrawsEverySheet) {
    // Making "." creates the folder itself with any missing parents, and also succeeds when it
    // already exists.
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const Set sets[] = {
        {"widgets", "WidgetSheet.qml", {}},
        {"cabinets", "CabinetSheet.qml", {}},
        {"emblems", "EmblemSheet.qml", {}},
        {"chooser-zh", "ChooserSheet.qml", {{"english", false}}, true},
        {"chooser-en", "ChooserSheet.qml", {{"english", true}}, true},
    };
    for (const QString& skin : skins) {
        for (const Set& set : sets) {
            // A copy, because the set is reused for the next skin.
            QVariantMap properties = set.properties;
            properties.insert(QStringLiteral("skin"), skin);
            Scene scene(QString::fromLatin1(set.sheet), properties);
            if (set.chooser) openChooser(scene);
            QImage image = scene.grab();
            ASSERT_FALSE(image.isNull()) << set.name << " " << skin.toStdString();
            EXPECT_GT(colours(image), 40) << set.name << " " << skin.toStdString();
            // The set's name, not its sheet, keeps files apart: both chooser sets share one sheet.
            // Five sets in nine skins give 45 files, such as widgets-classic.png.
            QString file = folder.filePath(QString::fromLatin1(set.name) + QLatin1Char('-') + skin + QStringLiteral(".png"));
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
}

TEST(Screens, DrawnColoursFollowTheTables) {
    using quillmar::frame::FaderGesture;
    // Half the travel plus 8. The other fader cases use the same offset of 8 at the two ends: no
    // travel for rose, full travel for classic.
    const double knob = FaderGesture::travel(150) * 0.5 + 8;
    struct Case {
        const char* skin;
        const char* item;
        QPointF at;
        QColor expected;
        int tolerance;
    };
    const Case cases[] = {
        {"celadon", "litFace", {20, 3}, QColor(0xC4F6E3), 10},
        {"candy", "fader1", {knob, 4}, QColor(0xFFC2D7), 10},
        {"sky", "track0", {12, 6}, QColor(0x275FA0), 0},
        {"mint", "track0", {12, 6}, QColor(0x116C50), 0},
        {"candy", "emptyFace", {16, 3}, QColor(0x675A9D), 12},
        {"candyBlue", "emptyFace", {16, 3}, QColor(0x4378B1), 12},
        {"classic", "fader2", {FaderGesture::travel(150) + 8, 3}, QColor(0x402C15), 16},
        {"rose", "fader0", {8, 4}, QColor(0xAB2E64), 12},
    };
    for (const Case& c : cases) {
        Scene scene(QStringLiteral("WidgetSheet.qml"), {{"skin", QString::fromLatin1(c.skin)}});
        QQuickItem* item = scene.find(c.item);
        ASSERT_NE(item, nullptr);
        QColor seen = scene.pixel(item, c.at);
        // The distance is the largest difference in one channel. For 0xC4F6E3 with tolerance 10,
        // red may lie between 186 and 206; tolerance 0 demands the exact colour.
        EXPECT_LE(distance(seen, c.expected), c.tolerance)
            << c.skin << " " << c.item << ": " << seen.name().toStdString() << " instead of "
            << c.expected.name().toStdString();
    }
}
