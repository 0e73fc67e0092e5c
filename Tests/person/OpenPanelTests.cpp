// The open panels take what a person types: a name or a path typed as the panel opens goes into its location
// field and Return opens that file, never the one the list happened to highlight first. What names nothing
// it may open is refused in the panel, in the window's language, and nothing changes behind it.
#include "Person.h"

#include <fstream>
#include <sstream>

#include "document/Opus.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;
using quillmar::testing::foreignTexts;
using quillmar::testing::utf8;
using quillmar::testing::visibleTexts;

namespace {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A short tone as a WAV file; false when sox makes none.
bool tone(const std::filesystem::path& wav, double seconds, double hz) {
    return run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                       QString::fromStdString(wav.string()), QStringLiteral("synth"),
                                       QString::number(seconds), QStringLiteral("sine"), QString::number(hz),
                                       QStringLiteral("vol"), QStringLiteral("0.5")}) == 0;
}

}  // namespace

class OpenPanelByHand : public InEachLook<Person> {
protected:
    void SetUp() override {
        InEachLook<Person>::SetUp();
        // The panels open in the documents folder: a fresh one holds only the files a test puts there.
        docs_ = std::filesystem::path(std::getenv("HOME")) / "Documents";
        std::filesystem::remove_all(docs_);
        std::filesystem::create_directories(docs_);
    }
    void TearDown() override {
        InEachLook<Person>::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(docs_, ignored);
    }

    // Waits until the open panel lists `first` as its highlighted entry, as it does once it has read the
    // folder; the keys a person types then are the ones that matter.
    bool panelHighlights(const QString& first) {
        return waitFor([&] {
            QQuickItem* row = find(QStringLiteral("fileDialogDelegate0"));
            return row && row->property("highlighted").toBool() && showing(first, 0);
        });
    }

    // Types `text` into the open panel as it stands, without clicking anywhere first, then presses Return.
    void typeAndReturn(const QString& text) {
        if (QQuickItem* field = find(QStringLiteral("filePanel.location"));
            field && !field->property("text").toString().isEmpty())
            key(QStringLiteral("ctrl+a"));
        type(text);
        EXPECT_TRUE(waitFor([&] {
            QQuickItem* field = find(QStringLiteral("filePanel.location"));
            return field && field->property("text").toString() == text;
        })) << "what is typed in the open panel does not go into a location field: " << text.toStdString();
        shot("typed");
        key(QStringLiteral("Return"));
    }

    // The panel's refusal, once it says `said`.
    bool panelSays(const QString& said) {
        return waitFor([&] {
            QQuickItem* message = find(QStringLiteral("filePanel.message"));
            return message && message->property("text").toString() == said;
        });
    }

    // What the shown open panel says in the window's language: in Chinese no English word but the files'
    // and folders' own names.
    void panelSpeaksTheLanguage() {
        QQuickItem* panel = find(QStringLiteral("fileDialogListView"));
        ASSERT_TRUE(panel) << "no open panel";
        while (panel && !panel->inherits("QQuickPopupItem")) panel = panel->parentItem();
        ASSERT_TRUE(panel);
        // A file type's patterns ("音频 (*.wav *.flac)") are extensions, not words: its name is read.
        static const QRegularExpression patterns(QStringLiteral(" \\(\\*(\\.[A-Za-z0-9]+)?( \\*\\.[A-Za-z0-9]+)*\\)$"));
        QStringList texts;
        for (QString text : visibleTexts(panel)) texts << text.remove(patterns);
        QSet<QString> data;
        for (const auto& part : docs_) data.insert(QString::fromStdString(part.string()));
        for (const auto& entry : std::filesystem::directory_iterator(docs_))
            data.insert(QString::fromStdString(entry.path().filename().string()));
        EXPECT_FALSE(texts.contains(QStringLiteral("Filter")) && !GetParam().english) << "the Chinese panel says Filter";
        EXPECT_TRUE(foreignTexts(texts, GetParam().english, data).isEmpty())
            << "the open panel shows texts of another language: "
            << ::testing::PrintToString(utf8(foreignTexts(texts, GetParam().english, data)));
    }

    std::filesystem::path docs_;
};

// Project ▸ Open project: a missing name is refused with the project kept; the typed name opens.
TEST_P(OpenPanelByHand, OpenProjectOpensTheTypedProject) {
    document::Opus draft, tune;
    draft.title = "Draft to drop";
    tune.title = "The tune";
    // Sorted first, the draft is the file the list highlights.
    for (auto [name, opus] : {std::pair{"A draft.json", &draft}, std::pair{"Tune.json", &tune}})
        std::ofstream(docs_ / name, std::ios::binary) << opus->data3().view();
    startStudio();
    const document::Opus before = project();
    ASSERT_NE(before.title, "Draft to drop");

    choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
    ASSERT_TRUE(panelHighlights(QStringLiteral("A draft.json"))) << "the open panel does not list the documents";
    shot("open-panel");
    ASSERT_NO_FATAL_FAILURE(panelSpeaksTheLanguage());

    typeAndReturn(QStringLiteral("Nothing here.json"));
    EXPECT_TRUE(panelSays(t("“Nothing here.json”不存在。", "“Nothing here.json” does not exist.")))
        << "a missing name is not refused in the panel";
    settle(300);
    shot("missing");
    EXPECT_TRUE(find(QStringLiteral("filePanel.location"))) << "a missing name closes the panel";
    EXPECT_TRUE(project() == before) << "a missing name changes the project to " << project().title;

    typeAndReturn(QStringLiteral("Tune.json"));
    EXPECT_TRUE(waitFor([&] { return project().title == "The tune"; }))
        << "the typed project does not open; the open one is " << project().title;
    shot("opened");
}

// Import audio: a file of another type is refused, a typed folder is shown, a path from home imports that
// file and no other.
TEST_P(OpenPanelByHand, ImportAudioImportsTheTypedFile) {
    ASSERT_TRUE(tone(docs_ / "A stem.wav", 2, 330));
    ASSERT_TRUE(tone(docs_ / "B take #2.wav", 1, 440));
    std::filesystem::create_directories(docs_ / "takes");
    ASSERT_TRUE(tone(docs_ / "takes" / "Other.wav", 1, 550));
    std::ofstream(docs_ / "notes.txt") << "not audio";
    const auto clipNames = [&] {
        std::set<std::string> names;
        for (const auto& part : *project().parts)
            for (const auto& clip : *part.clips) names.insert(clip.name);
        return names;
    };
    startStudio();
    ASSERT_TRUE(clipNames().empty());
    const document::Opus before = project();

    click(QStringLiteral("studio.importAudio"));
    ASSERT_TRUE(waitFor([&] { return showing(QStringLiteral("A stem.wav"), 0); })) << "the panel does not list the documents";
    shot("import-panel");
    ASSERT_NO_FATAL_FAILURE(panelSpeaksTheLanguage());

    typeAndReturn(QStringLiteral("notes.txt"));
    EXPECT_TRUE(panelSays(t("“notes.txt”不是此处可打开的文件（音频）。", "“notes.txt” is not a file this panel opens (Audio).")))
        << "a file of another type is not refused in the panel";
    shot("refused");
    EXPECT_TRUE(project() == before) << "a refused file changes the project";

    typeAndReturn(QStringLiteral("takes"));
    EXPECT_TRUE(waitFor([&] { return showing(QStringLiteral("Other.wav"), 0) && !showing(QStringLiteral("A stem.wav"), 0); }))
        << "a typed folder is not shown";
    shot("folder");

    typeAndReturn(QStringLiteral("~/Documents/B take #2.wav"));
    EXPECT_TRUE(waitFor([&] { return clipNames() == std::set<std::string>{"B take #2.wav"}; }))
        << "the typed file is not the one imported: " << ::testing::PrintToString(clipNames());
    shot("imported");
}

// Play instruments ▸ Transcribe ▸ Audio file: the typed file is the one read, and the panel names it.
TEST_P(OpenPanelByHand, TranscribeReadsAndNamesTheTypedFile) {
    ASSERT_TRUE(tone(docs_ / "A long stem.wav", 3, 330));
    ASSERT_TRUE(tone(docs_ / "sung.wav", 1, 262));
    startStudio();
    auto* stage = dynamic_cast<stage::Studio*>(app().studio());
    ASSERT_TRUE(stage);

    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    if (!waitForItem(QStringLiteral("stage.mode.2"), patience / 4)) click(QStringLiteral("stage.layout"));
    QQuickItem* mode = waitForItem(QStringLiteral("stage.mode.2"));
    ASSERT_TRUE(mode) << "no Transcribe on the desk with the tracks shown";
    click(mode);
    QQuickItem* pick = waitForItem(QStringLiteral("transcribe.file"));
    ASSERT_TRUE(pick) << "the Transcribe mode shows no Audio file";
    click(pick);
    ASSERT_TRUE(panelHighlights(QStringLiteral("A long stem.wav"))) << "the open panel does not list the documents";
    shot("open-panel");
    ASSERT_NO_FATAL_FAILURE(panelSpeaksTheLanguage());

    typeAndReturn(QStringLiteral("sung.wav"));
    const std::string sung = slurp(docs_ / "sung.wav");
    EXPECT_TRUE(waitFor([&] { return stage->input() && std::string(stage->input()->view()) == sung; }))
        << "the audio read is not the typed file's";
    QQuickItem* named = nullptr;
    EXPECT_TRUE(waitFor([&] {
        named = find(QStringLiteral("transcribe.input"));
        return named && named->property("text").toString() == t("音频：sung.wav", "Audio: sung.wav");
    })) << "the transcription panel does not name the file it reads";
    shot("named");
}

INSTANTIATE_TEST_SUITE_P(Looks, OpenPanelByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
