#pragma once

// The lane overview's view-model: the page, metrics and rows computed from the desk on every session
// change, and the few things the overview does (turn pages, seek, select, mute and solo, jump, zoom).

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "desk/Desk3.h"
#include "editors/LaneBook3.h"

namespace quillmar::editors {

class LaneBookState3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY changed)
    Q_PROPERTY(bool compactRows READ compactRows WRITE setCompactRows NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(int bar READ bar NOTIFY changed)
    Q_PROPERTY(int barsPerPage READ barsPerPage NOTIFY changed)
    Q_PROPERTY(int pageStart READ pageStart NOTIFY changed)
    Q_PROPERTY(double startBeat READ startBeat NOTIFY changed)
    Q_PROPERTY(double spanBeats READ spanBeats NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow NOTIFY changed)
    Q_PROPERTY(double headerWidth READ headerWidth NOTIFY changed)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY changed)
    Q_PROPERTY(double laneWidth READ laneWidth NOTIFY changed)
    Q_PROPERTY(double pointsPerBeat READ pointsPerBeat NOTIFY changed)
    Q_PROPERTY(double playheadX READ playheadX NOTIFY changed)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY changed)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList ruler READ ruler NOTIFY changed)

public:
    explicit LaneBookState3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    double width() const { return width_; }
    void setWidth(double width);
    bool landscape() const { return landscape_; }
    void setLandscape(bool value);
    bool compactRows() const { return compactRows_; }
    void setCompactRows(bool value);
    bool english() const { return english_; }
    void setEnglish(bool value);

    int barCount() const { return static_cast<int>(page_.barCount); }
    int bar() const { return bar_; }
    int barsPerPage() const { return static_cast<int>(page_.barsPerPage); }
    int pageStart() const { return static_cast<int>(page_.pageStart); }
    double startBeat() const { return page_.startBeat; }
    double spanBeats() const { return page_.spanBeats; }
    bool narrow() const { return metrics_.narrow; }
    double headerWidth() const { return metrics_.headerWidth; }
    double rowHeight() const { return metrics_.rowHeight; }
    double laneWidth() const { return metrics_.laneWidth; }
    double pointsPerBeat() const { return metrics_.pointsPerBeat; }
    double playheadX() const;
    int focusIndex() const { return focus_; }
    bool hasPrevious() const { return page_.hasPrevious(); }
    bool hasNext() const { return page_.hasNext(); }
    bool canZoomIn() const { return LaneZoom3::canIncrease(zoom_, page_.barCount); }
    bool canZoomOut() const { return LaneZoom3::canDecrease(zoom_); }
    const QVariantList& rows() const { return rows_; }
    QVariantList ruler() const;

    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE bool popoverHasPrevious() const;
    Q_INVOKABLE bool popoverHasNext() const;
    Q_INVOKABLE void popoverPrevious();
    Q_INVOKABLE void popoverNext();
    // A ruler press or drag at x in the ruler's coordinates; the desk clamps the beat.
    Q_INVOKABLE void seekX(double x);
    // A tap on a lane: focus its track, then seek.
    Q_INVOKABLE void tapLane(int index, double x);
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void toggleMute(int index);
    Q_INVOKABLE void toggleSolo(int index);
    // The typed bar as an index, or −1.
    Q_INVOKABLE int parse(const QString& text) const;
    // Seeks to the typed bar; false (nothing happens) when it does not parse.
    Q_INVOKABLE bool jump(const QString& text);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();

    // How many times the rows were built anew; a playhead move must not rebuild them.
    std::size_t builds() const { return builds_; }

signals:
    void changed();
    void rowsChanged();

private:
    void pull();
    void buildRows();
    std::vector<double> beats() const;

    QPointer<desk::Desk3> desk_;
    QMetaObject::Connection watch_;
    int zoom_ = 1;
    double width_ = 800;
    bool landscape_ = false;
    bool compactRows_ = false;
    bool english_ = false;
    int bar_ = 0;
    int focus_ = 0;
    LanePage3 page_;
    LaneMetrics3 metrics_;
    QVariantList rows_;
    std::string rowsKey_;
    std::size_t builds_ = 0;
};

}  // namespace quillmar::editors
