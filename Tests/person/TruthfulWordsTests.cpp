// What the window says and does without being asked, in both languages: the stage song gains no silent row
// when Play instruments opens on a focused track, a duplicated track is named as the window shows its
// source, and a pattern's tracks are named as the catalogue shows their sounds.
#include "Person.h"

#include "core/Catalogue.h"
#include "frame/Language.h"
#include "ideadesk/IdeaDesk3.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class TruthfulWords : public InEachLook<Person> {
protected:
    stage::Studio* stage() { return dynamic_cast<stage::Studio*>(app().studio()); }
    // The visible text `text` among the lanes' track names.
    QQuickItem* inLanes(const QString& text) {
        QQuickItem* list = waitForItem(QStringLiteral("lanes.list"));
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (!item->isVisible()) return nullptr;
            if (item->property("text").toString() == text) return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* hit = search(child)) return hit;
            return nullptr;
        };
        return list ? search(list) : nullptr;
    }
    // The first track of `instrument` in the project, focused by a click on its name in the lanes, as a
    // person focuses it; its index.
    int focusTrack(std::int64_t instrument) {
        const auto& parts = *project().parts;
        const auto found = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.instrument == instrument; });
        if (found == parts.end()) {
            ADD_FAILURE() << "the project has no track of instrument " << instrument;
            return -1;
        }
        const int index = int(found - parts.begin());
        // Another track first, so that the focus is the click's.
        desk()->setFocus(parts[index == 0 ? 1 : 0].id);
        QQuickItem* label = inLanes(QString::fromStdString(frame::label(found->name, GetParam().english)));
        if (!label) {
            ADD_FAILURE() << "the lanes do not show " << found->name;
            return -1;
        }
        click(label);
        if (!waitFor([&] { return desk()->index() == index; })) ADD_FAILURE() << "the click does not focus the track";
        return index;
    }
};

std::int64_t instrumentNamed(const std::string& english) {
    const auto& names = en();
    return std::int64_t(std::find(names.begin(), names.end(), english) - names.begin());
}

}  // namespace

// The instrument the stage song lacks is shown as an audition, said on the stage, taken away by one undo,
// and gone from the stage song once the person is back in the studio: nothing is added by opening the desk.
TEST_P(TruthfulWords, PlayInstrumentsOnAFocusedTrackAddsNoSilentRow) {
    startStudio();
    stage::Studio* studio = stage();
    ASSERT_TRUE(studio);
    const std::int64_t cello = instrumentNamed("Cello");
    const auto tracks = studio->song().tracks();
    ASSERT_EQ(std::find(tracks.begin(), tracks.end(), cello), tracks.end()) << "the stage song has a cello already";
    const auto song = studio->song();
    const auto undo = studio->stageUndoAction();
    const bool dirty = studio->dirty();
    ASSERT_GE(focusTrack(cello), 0);
    shot("focused");

    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(800);
    shot("desk");
    const QString name = t("大提琴", "Cello");
    QQuickItem* said = waitForItem(QStringLiteral("stage.track"));
    ASSERT_TRUE(said) << "the desk shows no track name";
    const auto saysAudition = [&] {
        QQuickItem* plate = find(QStringLiteral("stage.track"));
        const QString text = plate ? plate->property("text").toString() : QString();
        return text.contains(name) && text.contains(t("试听", "audition"));
    };
    EXPECT_TRUE(waitFor(saysAudition)) << "the stage shows a row it added without a word: "
                                        << said->property("text").toString().toStdString();
    EXPECT_TRUE(QString::fromStdString(studio->audition()).contains(name));
    const QRectF r = said->mapRectToScene(QRectF(0, 0, said->width(), said->height()));
    EXPECT_TRUE(QRectF(0, 0, window()->width(), window()->height()).contains(r)) << "the audition is said out of sight";
    EXPECT_EQ(studio->dirty(), dirty) << "the saved performance is marked changed by opening the desk";
    EXPECT_EQ(studio->stageUndoAction(), undo) << "coming to the stage is an undo step";

    // Opened again and left without a save: the stage song is as it was.
    click(QStringLiteral("stage.studio"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.instruments")));
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stage.track")));
    ASSERT_TRUE(waitFor(saysAudition)) << "the second opening says nothing";
    click(QStringLiteral("stage.studio"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.instruments")));
    EXPECT_EQ(studio->song(), song) << "leaving the desk keeps the added row";
    EXPECT_EQ(studio->song().tracks().size(), tracks.size());
    shot("back");
}

// Track ▸ Duplicate track twice: the copies are numbered after the name the window shows, never a pile of
// suffixes, and Rename offers that name.
TEST_P(TruthfulWords, DuplicatesAreNumberedAsTheWindowShowsTheirSource) {
    startStudio();
    const int guzheng = focusTrack(instrumentNamed("Guzheng"));
    ASSERT_GE(guzheng, 0);
    const std::string shown = t("古筝", "Guzheng").toStdString();
    for (const int copy : {2, 3}) {
        SCOPED_TRACE(copy);
        const std::size_t count = project().parts->size();
        click(QStringLiteral("studio.trackMenu"));
        QQuickItem* duplicate = labelled(t("复制音轨", "Duplicate track"));
        ASSERT_TRUE(duplicate) << "the track menu offers no Duplicate track";
        click(duplicate);
        ASSERT_TRUE(waitFor([&] { return project().parts->size() == count + 1; })) << "no copy";
        const auto& parts = *project().parts;
        EXPECT_EQ(parts[std::size_t(desk()->index())].name, shown + " " + std::to_string(copy))
            << "the copy is not named after its source";
        shot("copy-" + std::to_string(copy));
    }
    EXPECT_TRUE(showing(t("古筝 3", "Guzheng 3"))) << "the lanes do not show the second copy's name";
}

// The pattern workspace's Add tracks names each track after its sound as the catalogue shows it.
TEST_P(TruthfulWords, PatternTracksAreNamedAsTheCatalogueShowsThem) {
    startStudio();
    const std::size_t tracks = project().parts->size();
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3")));
    if (!find(QStringLiteral("tool.strudel"))) click(QStringLiteral("tools.advanced"));
    QQuickItem* cell = waitForItem(QStringLiteral("tool.strudel"));
    ASSERT_TRUE(cell && reveal(cell, find(QStringLiteral("tools.scroll"))));
    click(cell);
    QQuickItem* editor = waitForItem(QStringLiteral("StrudelEditor3"));
    ASSERT_TRUE(editor) << "no pattern workspace";
    QObject* panel = find(QStringLiteral("StrudelPanel3"))->property("panel").value<QObject*>();
    ASSERT_TRUE(panel);
    const QString pattern = QStringLiteral("note(\"c4 e4 g4 c5\").s(\"piano\")");
    click(editor, 0.2, 0.1);
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    type(pattern);
    ASSERT_TRUE(waitFor([&] { return panel->property("code").toString().trimmed() == pattern; }));
    click(QStringLiteral("strudel.listen"));
    ASSERT_TRUE(waitFor([&] { return panel->property("canWrite").toBool(); }))
        << "the pattern cannot be written: " << panel->property("status").toString().toStdString();
    if (panel->property("playing").toBool()) click(QStringLiteral("strudel.listen"));
    click(QStringLiteral("strudel.apply"));
    ASSERT_TRUE(waitFor([&] { return project().parts->size() == tracks + 1; }))
        << "writing adds no track: " << panel->property("status").toString().toStdString();
    EXPECT_EQ(project().parts->back().name, t("钢琴", "Piano").toStdString());
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("StrudelEditor3")); }));
    settle(500);
    shot("written");
}

// AI Arrange on the start project's phrase: the header counts the take's changes in the right number,
// every drawn change line has a note on it, and the conflict note is there only for two ideas that could
// not be merged.
TEST_P(TruthfulWords, TheArrangeReviewCountsAndSaysOnlyWhatHolds) {
    startStudio();
    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("arrange")));
    click(QStringLiteral("tool.arrange"));
    QQuickItem* sheet = waitForItem(QStringLiteral("IdeaDesk3"));
    ASSERT_TRUE(sheet) << "no ideas sheet";
    auto* ideas = qobject_cast<ideadesk::IdeaDesk3*>(sheet->property("model").value<QObject*>());
    ASSERT_TRUE(ideas);
    QQuickItem* prepare = waitForItem(QStringLiteral("ideas.prepare"));
    ASSERT_TRUE(prepare && prepare->isEnabled()) << ideas->scopeIssueText().toStdString();
    click(prepare);
    ASSERT_TRUE(waitFor([&] { return !ideas->session().busy() && !ideas->session().clips().empty(); }, 2 * patience))
        << ideas->session().status();
    settle(500);
    const auto& held = ideas->session().ideas();
    for (std::size_t take = 1; take <= held.size(); ++take) {
        SCOPED_TRACE(take);
        click(QStringLiteral("ideas.take.") + QString::number(take));
        ASSERT_TRUE(waitFor([&] { return ideas->session().selected() == int(take); }));
        settle(300);
        shot("take-" + std::to_string(take));
        const std::size_t n = held[take - 1].changes.size();
        const QString count = QString::number(n) + (GetParam().english ? (n == 1 ? " change" : " changes") : " 项改动");
        QQuickItem* header = waitForItem(QStringLiteral("ideas.changeHeader"));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->property("text").toString().endsWith(count)) << header->property("text").toString().toStdString();
        for (QQuickItem* line : findAll(QStringLiteral("ideas.change.")))
            if (line->objectName() != QStringLiteral("ideas.change.track") && line->inherits("QQuickTextEdit")) {
                const QString text = line->property("text").toString();
                EXPECT_TRUE(text.size() > 3 && !text.endsWith(QStringLiteral("—")))
                    << "an empty change line: \"" << text.toStdString() << "\"";
            }
    }
    bool merges = held.size() != 2;
    if (!merges) {
        try {
            held[0].merged(held[1], project());
            merges = true;
        } catch (const std::exception&) {
        }
    }
    EXPECT_EQ(bool(find(QStringLiteral("ideas.conflict"))), !merges)
        << "the conflict note with " << held.size() << " ideas";
}

INSTANTIATE_TEST_SUITE_P(Looks, TruthfulWords, ::testing::ValuesIn(quillmar::testing::looks), lookName);
