#include "frame/Symbols.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace quillmar::frame {

namespace {

// Names become part of a file path and of a slash-separated image id, so a slash could leave the
// folder or shift the colour fields. The leading-dot test rules out ".."; "music.note" passes
// because its dot is inside.
bool safeName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.startsWith(QLatin1Char('.'));
}

// The environment value is returned as given, without a check that it exists. Otherwise the walk
// starts in the program's own folder: from /opt/app/bin it tests /opt/app/bin/Resources, then
// /opt/app/Resources, and so on up to the root.
QString findGenerated() {
    QByteArray fromEnvironment = qgetenv("QUILLMAR_RESOURCES");
    if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);
    QString start = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    for (QDir dir(start);;) {
        if (QFileInfo(dir.filePath(QStringLiteral("Resources"))).isDir())
            return dir.filePath(QStringLiteral("Resources/generated"));
        if (!dir.cdUp()) break;
    }
    return QDir(start).filePath(QStringLiteral("../share/quillmar/generated"));
}

// Draws one pass of an SVG and tints whatever it covered.
void drawTinted(QPainter& painter, QSvgRenderer& renderer, QSize size, const QColor& color) {
    // The tint needs a layer of its own because SourceIn recolours what is already on its device;
    // painted straight onto the target, a second pass would recolour the first.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        // SourceIn keeps the alpha already drawn and takes the colour from the fill, so the SVG's
        // own colours vanish while its soft edges stay.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(layer.rect(), color);
    }
    painter.drawImage(0, 0, layer);
}

// The eighth note drawn by hand, for when even the "music.note" file is missing.
void drawFallbackNote(QImage& image, const QColor& color) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 24 by 24 grid: in a 48 by 48 image the scale is 2 and the
    // head's centre (8, 17) lands at (16, 34).
    p.scale(image.width() / 24.0, image.height() / 24.0);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(8, 17), 4, 3.2);
    p.drawRect(QRectF(10.6, 4, 1.8, 13));
    QPainterPath flag;
    flag.moveTo(12.4, 4);
    flag.cubicTo(15, 6, 18, 7, 17, 11);
    flag.cubicTo(16.5, 9, 14.5, 8, 12.4, 8);
    flag.closeSubpath();
    p.drawPath(flag);
}

// Drops the leading "#", which would start a fragment in an address. Alpha is lost as well; pure
// red gives "ff0000".
QString hex(const QColor& color) { return color.name(QColor::HexRgb).mid(1); }

}  // namespace

QString generatedFolder() {
    static const QString folder = findGenerated();
    return folder;
}

QString symbolFile(const QString& symbol) {
    if (!safeName(symbol)) return {};
    QString path = QDir(generatedFolder()).filePath(QStringLiteral("icons/") + symbol + QStringLiteral(".svg"));
    return QFileInfo(path).isFile() ? path : QString();
}

QImage drawSymbol(const QString& symbol, QSize size, const QColor& primary, const QColor& secondary) {
    if (!size.isValid() || size.isEmpty()) size = QSize(32, 32);
    // Each side is capped separately, so 4096 by 100 becomes 2048 by 100.
    size = size.boundedTo(QSize(2048, 2048));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QString file = symbolFile(symbol);
    if (file.isEmpty()) file = symbolFile(QStringLiteral("music.note"));
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        drawFallbackNote(image, primary);
        return image;
    }
    QByteArray svg = in.readAll();
    QPainter painter(&image);
    // A two-layer symbol keeps its layers in groups "primary" and "secondary": each pass hides the other.
    const QByteArray first = "<g id=\"primary\"";
    const QByteArray second = "<g id=\"secondary\"";
    if (svg.contains(first) && svg.contains(second)) {
        QByteArray back = svg;
        back.replace(first, first + " opacity=\"0\"");
        QByteArray front = svg;
        front.replace(second, second + " opacity=\"0\"");
        QSvgRenderer backRenderer(back);
        QSvgRenderer frontRenderer(front);
        // The secondary layer is painted first so that the primary one lies on top where they
        // overlap.
        drawTinted(painter, backRenderer, size, secondary.isValid() ? secondary : primary);
        drawTinted(painter, frontRenderer, size, primary);
        return image;
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        // An image takes one active painter at a time, and drawFallbackNote opens its own.
        painter.end();
        drawFallbackNote(image, primary);
        return image;
    }
    drawTinted(painter, renderer, size, primary);
    return image;
}

QImage artwork(const QString& name) {
    // Image providers can be called from several threads; the static's initialiser runs once even
    // then, and the bank is only read afterwards.
    static const QHash<QString, QImage> bank = [] {
        QHash<QString, QImage> pictures;
        QDir folder(QDir(generatedFolder()).filePath(QStringLiteral("artwork")));
        for (const char* entry : {"Badge", "0", "1", "2", "3", "5", "6", "7", "9"}) {
            QString key = QString::fromLatin1(entry);
            QString file = key + (key == QLatin1String("3") ? QStringLiteral(".jpeg") : QStringLiteral(".png"));
            QImage picture(folder.filePath(file));
            if (!picture.isNull()) pictures.insert(key, picture);
        }
        return pictures;
    }();
    return bank.value(name);
}

QImage artworkOrSymbol(const QString& name, QSize size) {
    QImage picture = artwork(name);
    if (!picture.isNull()) return size.isValid() && !size.isEmpty() ? picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : picture;
    return drawSymbol(QStringLiteral("music.note"), size, Qt::white);
}

QImage dockImage(StudioSkin skin) {
    QDir folder(QDir(generatedFolder()).filePath(QStringLiteral("artwork")));
    if (auto name = dockImageName(skin)) {
        QImage picture(folder.filePath(QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) +
                                       QStringLiteral(".png")));
        if (!picture.isNull()) return picture;
    }
    return QImage(folder.filePath(QStringLiteral("AppIcon.png")));
}

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // "heart/ff0000/00ff00" gives symbol "heart", red and green. A missing or unreadable primary
    // becomes black; an unreadable secondary stays invalid, which makes drawSymbol use the
    // primary.
    QStringList parts = id.split(QLatin1Char('/'));
    QString symbol = parts.value(0);
    QColor primary(QLatin1Char('#') + parts.value(1, QStringLiteral("000000")));
    QColor secondary;
    if (parts.size() > 2) secondary = QColor(QLatin1Char('#') + parts.value(2));
    if (!primary.isValid()) primary = Qt::black;
    QImage image = drawSymbol(symbol, requestedSize, primary, secondary);
    if (size) *size = image.size();
    return image;
}

QImage ArtworkProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image = artworkOrSymbol(id, requestedSize);
    if (size) *size = image.size();
    return image;
}

void installImageProviders(QQmlEngine* engine) {
    if (!engine) return;
    // The engine owns the providers it is given. Testing first keeps one that is already
    // installed, so repeated calls are harmless.
    if (!engine->imageProvider(QStringLiteral("symbol")))
        engine->addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
    if (!engine->imageProvider(QStringLiteral("artwork")))
        engine->addImageProvider(QStringLiteral("artwork"), new ArtworkProvider);
}

Symbols* Symbols::create(QQmlEngine* engine, QJSEngine*) {
    installImageProviders(engine);
    return new Symbols;
}

QString Symbols::source(const QString& symbol, const QColor& color, const QColor& secondary) const {
    QString id = QStringLiteral("image://symbol/") + (safeName(symbol) ? symbol : QStringLiteral("music.note")) +
                 QLatin1Char('/') + hex(color.isValid() ? color : QColor(Qt::black));
    // QML's "transparent" is a valid colour with alpha 0, and hex would turn it into solid black,
    // so it is left out of the id.
    if (secondary.isValid() && secondary.alpha() > 0) id += QLatin1Char('/') + hex(secondary);
    return id;
}

QString Symbols::artwork(const QString& name) const {
    // The bank has no "-", so a refused name ends up as the "music.note" symbol.
    return QStringLiteral("image://artwork/") + (safeName(name) ? name : QStringLiteral("-"));
}

}  // namespace quillmar::frame
