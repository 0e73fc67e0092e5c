// The ideas sheet's review by hand: alternatives prepared for the start project's phrase, the takes
// switched and the comparison marker moved with the mouse, take A saved as a WAV under a typed name, its
// outside listen confirmed, the take kept and the keep undone with the keys.
#include "Person.h"

#include <QStandardPaths>

#include <fstream>
#include <sstream>

#include "frame/Language.h"
#include "ideadesk/IdeaDesk3.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class IdeaReviewByHand : public Person {
public:
    ideadesk::IdeaDesk3* ideas() const {
        QQuickItem* sheet = find(QStringLiteral("IdeaDesk3"));
        return sheet ? qobject_cast<ideadesk::IdeaDesk3*>(sheet->property("model").value<QObject*>()) : nullptr;
    }
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

TEST_F(IdeaReviewByHand, PrepareCompareExportConfirmKeepUndo) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const document::Opus before = project();

    key(QStringLiteral("ctrl+k"));
    ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), QStringLiteral("arrange")));
    click(QStringLiteral("tool.arrange"));
    ASSERT_TRUE(waitForItem(QStringLiteral("IdeaDesk3"))) << "no ideas sheet";
    ASSERT_TRUE(ideas());
    QQuickItem* prepare = waitForItem(QStringLiteral("ideas.prepare"));
    ASSERT_TRUE(prepare && prepare->isVisible() && prepare->isEnabled()) << ideas()->scopeIssueText().toStdString();
    click(prepare);
    ASSERT_TRUE(waitFor([&] {
        return ideas() && !ideas()->session().busy() && !ideas()->session().clips().empty();
    }, 2 * patience)) << "no takes: " << (ideas() ? ideas()->session().status() : std::string());
    settle(500);
    shot("review");
    ASSERT_TRUE(ideas()->session().current() && !ideas()->session().current()->blocked)
        << "take A is blocked: " << ideas()->session().status();

    // The original, then take A again: the summary follows the take.
    click(QStringLiteral("ideas.take.0"));
    EXPECT_TRUE(waitFor([&] { return find(QStringLiteral("ideas.original")) &&
                                     find(QStringLiteral("ideas.original"))->isVisible(); }));
    click(QStringLiteral("ideas.take.1"));
    EXPECT_TRUE(waitFor([&] { return ideas()->session().selected() == 1; }));
    EXPECT_TRUE(find(QStringLiteral("ideas.changeHeader"))->isVisible());

    // The marker moves a bar with the stepper, while the phrase has one more.
    const auto marker = ideas()->session().compareBar();
    if (ideas()->count() > 1) {
        click(QStringLiteral("ideas.compare.up"));
        EXPECT_TRUE(waitFor([&] { return ideas()->session().compareBar() == marker + 1; }))
            << "the stepper does not move the marker";
    }

    // Saved under a typed name: the format's extension is added.
    const std::string wav = ideas()->session().current()->wav.string();
    click(QStringLiteral("ideas.export"));
    QQuickItem* name = waitForItem(QStringLiteral("fileNameTextField"));
    ASSERT_TRUE(name) << "no save panel";
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Velun-1.wav"));
    shot("save-panel");
    std::vector<std::filesystem::path> places;
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                  QString::fromLocal8Bit(qgetenv("HOME"))})
        if (!folder.isEmpty()) places.push_back(std::filesystem::path(folder.toStdString()) / "Take A.wav");
    for (const auto& place : places) std::filesystem::remove(place);
    ASSERT_TRUE(typeInto(name, QStringLiteral("Take A")));
    key(QStringLiteral("Return"));
    std::filesystem::path saved;
    ASSERT_TRUE(waitFor([&] {
        for (const auto& place : places)
            if (std::filesystem::exists(place)) saved = place;
        return !saved.empty();
    })) << "saving the take writes no file";
    // The take's WAV at the session's rate, as every export of the session is written.
    const auto rateOf = [](const std::string& file) {
        if (file.size() < 44 || file.compare(0, 4, "RIFF") != 0) return 0u;
        const auto* b = reinterpret_cast<const unsigned char*>(file.data());
        return unsigned(b[24]) | unsigned(b[25]) << 8 | unsigned(b[26]) << 16 | unsigned(b[27]) << 24;
    };
    EXPECT_TRUE(waitFor([&] { return rateOf(slurp(saved)) == unsigned(desk()->rate()); }))
        << "the file is not a WAV at the session's " << desk()->rate() << " Hz";
    EXPECT_EQ(rateOf(wav), 44100u);

    // The outside listen, confirmed by hand, makes the take keepable.
    QQuickItem* confirm = waitForItem(QStringLiteral("ideas.confirmHeard"));
    ASSERT_TRUE(waitFor([&] { return confirm->isVisible(); })) << "no confirmation after the save";
    QQuickItem* keep = waitForItem(QStringLiteral("ideas.keep"));
    EXPECT_FALSE(keep->isEnabled()) << "kept before it was heard";
    shot("exported");
    click(confirm);
    ASSERT_TRUE(waitFor([&] { return keep->isEnabled(); })) << "the confirmation does not allow a keep";
    const document::Opus kept = ideas()->session().candidate()->score;
    click(keep);
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("IdeaDesk3")); })) << "the sheet stays";
    ASSERT_TRUE(waitFor([&] { return project() == kept; })) << "the take is not the project";
    shot("kept");

    key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitFor([&] { return project() == before; })) << "Ctrl+Z does not take the keep back";
}
