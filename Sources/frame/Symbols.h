#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QString>

#include "frame/StudioSkin.h"

// Symbols and pictures of the interface. Symbols are the SVG files made at setup under
// Resources/generated/icons/<name>.svg (see SymbolTable.tsv); pictures are the artwork drawn at setup
// under Resources/generated/artwork/. QML reaches both through image providers ("symbol", "artwork").
namespace quillmar::frame {

// The folder of generated resources: $QUILLMAR_RESOURCES when set, else "Resources/generated" of the
// nearest folder above the program that has one, else "share/quillmar/generated" beside the program.
QString generatedFolder();

// The file of a symbol, or empty when it is missing (names holding "/" or starting with "." find nothing).
QString symbolFile(const QString& symbol);

// A symbol drawn at `size`, tinted `primary`; symbols with two layers draw their second in `secondary`
// (or `primary` when it is invalid). A missing symbol draws "music.note", and a missing note a drawn one.
QImage drawSymbol(const QString& symbol, QSize size, const QColor& primary, const QColor& secondary = {});

// The artwork bank: "Badge", "0", "1", "2", "3", "5", "6", "7", "9" (built once; unreadable files are left
// out). An empty image when the bank has no picture of that name.
QImage artwork(const QString& name);
// The picture shown for an artwork name: the artwork, else the "music.note" symbol.
QImage artworkOrSymbol(const QString& name, QSize size);

// The window icon of a skin ("Dock-" and its raw value); `candy` and a missing picture give the
// program's own icon ("AppIcon"), or a null image when that is missing too.
QImage dockImage(StudioSkin skin);

// "symbol/<name>/<RRGGBB>[/<RRGGBB>]" and "artwork/<name>" as QML image sources.
class SymbolProvider : public QQuickImageProvider {
public:
    SymbolProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class ArtworkProvider : public QQuickImageProvider {
public:
    ArtworkProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Adds both providers to an engine that lacks them.
void installImageProviders(QQmlEngine* engine);

class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Made by QML, which installs the image providers in the engine first.
    static Symbols* create(QQmlEngine* engine, QJSEngine*);

    Q_INVOKABLE QString source(const QString& symbol, const QColor& color, const QColor& secondary = {}) const;
    Q_INVOKABLE QString artwork(const QString& name) const;

private:
    Symbols() = default;
};

}  // namespace quillmar::frame
