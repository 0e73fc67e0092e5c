// The performance desk in a person's hands: a take recorded by playing the computer keys (heard on the
// sink), a visit to Edit and back (the same instrument surface, still sounding), and the take inserted into
// the project through the take sheet.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class StageByHand : public Person {
protected:
    // The instrument surface the desk shows now: its type and the name on its plate.
    std::string surface() const {
        QQuickItem* layer = find(QStringLiteral("stageLayer"));
        QObject* item = layer ? layer->property("item").value<QObject*>() : nullptr;
        QQuickItem* plate = find(QStringLiteral("nameplate"));
        return (item ? std::string(item->metaObject()->className()) : std::string("none")) + " / " +
               (plate ? plate->property("text").toString().toStdString() : std::string());
    }
    // Four notes on the computer keys, heard on the sink: the recording's file.
    std::filesystem::path playKeys(const std::string& name) {
        SinkRecorder recorder(file(name));
        click(QStringLiteral("stageLayer"), 0.5, 0.5);
        for (const char* k : {"a", "s", "d", "f"}) {
            key(QString::fromLatin1(k));
            settle(250);
        }
        settle(800);
        recorder.stop();
        return recorder.wav();
    }
};

}  // namespace

TEST_F(StageByHand, PlayEditBackPlayInsertTheTake) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::size_t tracks = project().parts->size();

    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(1500);
    shot("desk");
    const std::string before = surface();

    click(QStringLiteral("stage.record"));
    const auto first = playKeys("first.wav");
    click(QStringLiteral("stage.stop-recording"));
    shot("played");
    EXPECT_GT(peak(first), 0.02) << "the computer keys play nothing on the sink";

    // The full desk has no modes: "Show tracks" brings back the control row that holds them.
    if (!find(QStringLiteral("stage.mode.1"))) click(QStringLiteral("stage.layout"));
    QQuickItem* edit = waitForItem(QStringLiteral("stage.mode.1"));
    ASSERT_TRUE(edit) << "no Edit on the desk with the tracks shown";
    click(edit);
    settle(1500);
    shot("edit");
    click(QStringLiteral("stage.mode.0"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer")));
    EXPECT_TRUE(waitFor([&] { return surface() == before; }))
        << "the instrument surface changes after Edit: " << surface() << ", not " << before;
    shot("back");
    const auto second = playKeys("second.wav");
    EXPECT_GT(peak(second), 0.02) << "after Edit the computer keys play nothing";

    // Back in the studio, the take goes in through the take sheet.
    click(QStringLiteral("stage.studio"));
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.project")));
    settle(800);
    choose(QStringLiteral("studio.project"), QStringLiteral("tool:take"));
    QQuickItem* add = waitForItem(QStringLiteral("take.add"));
    shot("take-sheet");
    ASSERT_TRUE(add) << "the take sheet offers no Add";
    click(add);
    EXPECT_TRUE(waitFor([&] { return project().parts->size() > tracks; }))
        << "inserting the take adds no track: " << project().parts->size() << " tracks";
    shot("inserted");
    EXPECT_GE(project().noteCount(), 4);
}
