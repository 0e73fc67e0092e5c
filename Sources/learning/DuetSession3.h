#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include "core/CommandHistory3.h"
#include "core/Uuid.h"
#include "document/EditTarget3.h"
#include "document/Opus.h"
#include "learning/Duet3.h"

namespace quillmar::learning {

// The duet being played: the draft, the duet last kept, the project built from the draft, an undo
// history of whole drafts and a revision renewed with every draft shown, so that an Edit menu target
// built for an earlier draft does nothing. Main thread only.
class DuetSession3 : public QObject {
    Q_OBJECT
    // {step, call, reply, guzheng}; an unchosen beat is null.
    Q_PROPERTY(QVariantMap draft READ draftValue NOTIFY draftChanged)
    // The same map, or null before anything was kept.
    Q_PROPERTY(QVariant saved READ savedValue NOTIFY savedChanged)

public:
    using History = CommandHistory3<Duet3, Duet3::Edit>;
    static constexpr std::int64_t limit = 40;

    explicit DuetSession3(QObject* parent = nullptr);

    const Duet3& draft() const noexcept { return draft_; }
    const std::optional<Duet3>& saved() const noexcept { return saved_; }
    void setSaved(std::optional<Duet3> duet);
    // `draft.score(original: false)`, built with every draft shown.
    const document::Opus& piece() const noexcept { return piece_; }
    const Uuid& revision() const noexcept { return revision_; }
    const History& history() const noexcept { return history_; }

    // A call was chosen and the draft is not the one kept.
    bool needsSave() const;
    // Forgets the history and shows the kept duet, else the start state (a new revision either way).
    void discardChanges();
    // One edit as one undo step; nothing at all when it changes nothing.
    void change(const Duet3::Edit& edit);
    // The Edit menu's target over the history, built now: a step does nothing unless the session is
    // still there, `active()` holds, no draft was shown since, and there is a step that way; then `stop`
    // runs before the restored draft is shown.
    document::EditTarget3 commands(std::function<bool()> active, std::function<void()> stop);

    static QVariantMap map(const Duet3& duet);

signals:
    void draftChanged();
    void savedChanged();

private:
    void show(const Duet3& duet);
    QVariantMap draftValue() const { return map(draft_); }
    QVariant savedValue() const { return saved_ ? QVariant(map(*saved_)) : QVariant(); }
    static History fresh();

    Duet3 draft_;
    std::optional<Duet3> saved_;
    document::Opus piece_;
    History history_ = fresh();
    Uuid revision_ = Uuid::make();
};

}  // namespace quillmar::learning
