#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "document/Opus.h"
#include "editors/BarSelection3.h"

namespace quillmar::editors {

// The bar operations sheet: quantizes note starts, repeats a phrase, or declares a key signature, each
// computed on the snapshot the sheet opened on, proposed with a summary and only then installed on the
// desk as one edit of the whole project. Once the desk's project moved on the sheet applies nothing.
class BarEditor3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BarEditorState3)
    QML_UNCREATABLE("made by the note editor")
    Q_PROPERTY(int mode READ modeValue WRITE setModeValue NOTIFY changed)
    Q_PROPERTY(int first READ firstValue WRITE setFirstValue NOTIFY changed)
    Q_PROPERTY(int requested READ requestedValue WRITE setRequestedValue NOTIFY changed)
    Q_PROPERTY(int count READ countValue NOTIFY changed)
    Q_PROPERTY(int destination READ destinationValue WRITE setDestinationValue NOTIFY changed)
    Q_PROPERTY(int copies READ copiesValue WRITE setCopiesValue NOTIFY changed)
    Q_PROPERTY(int grid READ gridValue WRITE setGridValue NOTIFY changed)
    Q_PROPERTY(bool declare READ declare WRITE setDeclare NOTIFY changed)
    Q_PROPERTY(bool minor READ minor WRITE setMinor NOTIFY changed)
    Q_PROPERTY(int fifths READ fifthsValue WRITE setFifthsValue NOTIFY changed)
    Q_PROPERTY(int bars READ barsValue CONSTANT)
    Q_PROPERTY(QVariantList instruments READ instrumentsValue CONSTANT)
    Q_PROPERTY(QVariantList tracks READ tracksValue NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(bool canReview READ canReview NOTIFY changed)
    Q_PROPERTY(QString warning READ warningValue NOTIFY changed)
    Q_PROPERTY(bool proposed READ proposed NOTIFY changed)
    Q_PROPERTY(QString summary READ summaryValue NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)

public:
    enum class Mode { quantize, repeatBars, key };
    struct Proposal {
        document::Opus score;
        std::string summary;
    };

    // Sets every value as the sheet appears: the selection's bar, grid and track, then the key and the
    // suggested destination of that bar.
    BarEditor3(desk::Desk3* desk, BarSelection3 selection, QObject* parent = nullptr);

    const BarSelection3& selection() const { return selection_; }
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    std::int64_t first() const { return first_; }
    void setFirst(std::int64_t first);
    std::int64_t requested() const { return requested_; }
    void setRequested(std::int64_t requested);
    std::int64_t destination() const { return destination_; }
    void setDestination(std::int64_t destination);
    std::int64_t copies() const { return copies_; }
    void setCopies(std::int64_t copies);
    std::int64_t grid() const { return grid_; }
    void setGrid(std::int64_t grid);
    const std::set<std::int64_t>& tracks() const { return tracks_; }
    Q_INVOKABLE void setTrack(int index, bool on);
    Q_INVOKABLE void selectAll();
    bool declare() const { return declare_; }
    void setDeclare(bool on);
    bool minor() const { return minor_; }
    void setMinor(bool on);
    std::int64_t fifths() const { return fifths_; }
    void setFifths(std::int64_t fifths);
    bool english() const { return english_; }
    void setEnglish(bool english);

    // min(requested, bars − first).
    std::int64_t count() const;
    // The tracks other than audio tracks, in project order.
    std::vector<std::int64_t> instruments() const;
    std::int64_t bars() const { return static_cast<std::int64_t>(selection_.score.bars->size()); }

    void loadKey();
    void suggestDestination();
    // Computes the edit on a copy of the snapshot: a proposal, or a warning.
    Q_INVOKABLE void review();
    // Installs the proposal when the project is still the one the sheet opened on, then dismisses.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void back() { setProposal(std::nullopt); }
    Q_INVOKABLE void cancel() { emit dismissed(); }

    bool stale() const;
    bool canReview() const;
    const std::string& warning() const { return warning_; }
    const std::optional<Proposal>& proposal() const { return proposal_; }

    // Texts of the sheet's controls, in the sheet's language.
    Q_INVOKABLE QString trackLabel(int index) const;
    Q_INVOKABLE QString keyEntry(int fifths) const;
    Q_INVOKABLE QString gridLabel(int row) const;
    Q_INVOKABLE int gridSteps(int row) const;

    int modeValue() const { return static_cast<int>(mode_); }
    void setModeValue(int mode) { setMode(static_cast<Mode>(std::clamp(mode, 0, 2))); }
    int firstValue() const { return static_cast<int>(first_); }
    void setFirstValue(int v) { setFirst(v); }
    int requestedValue() const { return static_cast<int>(requested_); }
    void setRequestedValue(int v) { setRequested(v); }
    int countValue() const { return static_cast<int>(count()); }
    int destinationValue() const { return static_cast<int>(destination_); }
    void setDestinationValue(int v) { setDestination(v); }
    int copiesValue() const { return static_cast<int>(copies_); }
    void setCopiesValue(int v) { setCopies(v); }
    int gridValue() const { return static_cast<int>(grid_); }
    void setGridValue(int v) { setGrid(v); }
    int fifthsValue() const { return static_cast<int>(fifths_); }
    void setFifthsValue(int v) { setFifths(v); }
    int barsValue() const { return static_cast<int>(bars()); }
    QVariantList instrumentsValue() const;
    QVariantList tracksValue() const;
    QString warningValue() const { return QString::fromStdString(warning_); }
    bool proposed() const { return proposal_.has_value(); }
    QString summaryValue() const { return proposal_ ? QString::fromStdString(proposal_->summary) : QString(); }

signals:
    void changed();
    void dismissed();

private:
    void setProposal(std::optional<Proposal> proposal);

    QPointer<desk::Desk3> desk_;
    BarSelection3 selection_;
    Mode mode_ = Mode::quantize;
    std::int64_t first_ = 0;
    std::int64_t requested_ = 1;
    std::int64_t destination_ = 0;
    std::int64_t copies_ = 1;
    std::int64_t grid_ = 4;
    std::set<std::int64_t> tracks_;
    bool declare_ = false;
    bool minor_ = false;
    std::int64_t fifths_ = 0;
    std::optional<Proposal> proposal_;
    std::string warning_;
    bool english_ = false;
};

}  // namespace quillmar::editors
