#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillmar::patterns {

// The space the pattern workspace occupies, and the size classes its parts follow: the padding, the
// rows a short space leaves out, the command bar's icon-only forms, and which side column docks.
class StrudelLayout3 {
    Q_GADGET
    QML_VALUE_TYPE(strudelLayout3)
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(bool narrow READ narrow)
    Q_PROPERTY(bool small READ small)
    Q_PROPERTY(bool low READ low)
    Q_PROPERTY(double padding READ padding)
    Q_PROPERTY(double barSpacing READ barSpacing)
    Q_PROPERTY(bool browserDocks READ browserDocks)
    Q_PROPERTY(bool inspectorDocks READ inspectorDocks)
    Q_PROPERTY(double browserWidth READ browserWidth)
    Q_PROPERTY(double inspectorWidth READ inspectorWidth)

public:
    double width = 0;
    double height = 0;

    // The return, preview and write buttons show their icon only.
    bool narrow() const;
    // The listen button shows its icon only, the bar no title, the output bar no size text, and the
    // outer padding shrinks.
    bool small() const;
    // No draft tabs and no output area; a one-line status stands under the columns instead.
    bool low() const;
    double padding() const;
    double barSpacing() const;
    // A side column docks only when both width and height reach its threshold.
    bool browserDocks() const;
    bool inspectorDocks() const;
    double browserWidth() const;
    double inspectorWidth() const;

    friend bool operator==(const StrudelLayout3&, const StrudelLayout3&) = default;
};

}  // namespace quillmar::patterns
