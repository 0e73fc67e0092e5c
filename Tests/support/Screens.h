// What the offscreen screenshot tests share: the interface language for one scope, a rough count of an
// image's colours (a blank or one-colour grab has few), and saving a picture under <build>/screens.
// The including test program defines QUILLMAR_SCREENS.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <set>

#include "core/Lang.h"
#include "frame/StudioLanguage.h"

namespace quillmar::testing {

struct English {
    explicit English(bool on) : was(Lang::english()) { frame::StudioLanguage::shared().setEnglish(on); }
    ~English() { frame::StudioLanguage::shared().setEnglish(was); }
    English(const English&) = delete;
    English& operator=(const English&) = delete;
    bool was;
};

inline int colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

inline void save(const QImage& image, const QString& name) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString file = folder.filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

}  // namespace quillmar::testing
