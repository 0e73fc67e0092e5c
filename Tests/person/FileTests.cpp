// A MIDI file from elsewhere (abc2midi's, from a tune written here) opened through the open panel, then
// exported as WAV and as MusicXML through the save panel under the names it proposes; other programs read
// what was written: ffprobe the WAV, MuseScore the MusicXML (converted back to MIDI, read by midicsv).
#include "Person.h"

#include <fstream>
#include <set>
#include <sstream>

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class FilesByHand : public Person {
protected:
    // Files under HOME with the extension, as they are now.
    std::set<std::filesystem::path> filesEndingIn(const std::string& extension) const {
        std::set<std::filesystem::path> out;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(std::getenv("HOME"), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file() && it->path().extension() == extension) out.insert(it->path());
        return out;
    }

    // Exports in the format through the save panel under the name it proposes; the file written.
    std::filesystem::path exportAs(const QString& format, const std::string& extension,
                                   const QString& saveLabel = QStringLiteral("Save")) {
        const auto before = filesEndingIn(extension);
        choose(QStringLiteral("studio.export"), QStringLiteral("export:") + format);
        QQuickItem* save = labelled(saveLabel, 2 * patience);
        if (!save) {
            shot("no-save-panel-" + format.toStdString());
            ADD_FAILURE() << "export " << format.toStdString() << " shows no save panel";
            return {};
        }
        settle(300);
        shot("save-" + format.toStdString());
        click(save);
        std::filesystem::path written;
        waitFor([&] {
            for (const auto& f : filesEndingIn(extension))
                if (!before.count(f) && std::filesystem::file_size(f) > 0) written = f;
            return !written.empty();
        });
        shot("saved-" + format.toStdString());
        // Confirmed where the person looks, in the window as it is: no footer needed.
        if (!written.empty()) {
            QQuickItem* notice = nullptr;
            const QString said = (platform::defaults().boolean(frame::englishKey) ? QStringLiteral("Exported ")
                                                                                  : QStringLiteral("已导出 ")) +
                                 QString::fromStdString(written.filename().string());
            EXPECT_TRUE(waitFor([&] {
                notice = find(QStringLiteral("studio.notice"));
                return notice && notice->property("text").toString() == said;
            })) << "the export of " << format.toStdString() << " is confirmed nowhere in sight";
            if (notice) {
                const QRectF r = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
                EXPECT_TRUE(QRectF(0, 0, window()->width(), window()->height()).contains(r));
            }
        }
        EXPECT_FALSE(written.empty()) << "export " << format.toStdString() << " writes no " << extension << " file ("
                                      << desk()->error() << ")";
        return written;
    }
};

std::string field(const QByteArray& output, const std::string& key) {
    std::istringstream in(output.toStdString());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

}  // namespace

TEST_F(FilesByHand, OpenAMidiFileExportWavAndMusicXml) {
    // Two bars of C major going up at 120 a minute, each note an eighth and a rest: heard one by one.
    const std::vector<int> tune = {60, 62, 64, 65, 67, 69, 71, 72};
    const auto home = std::filesystem::path(std::getenv("HOME"));
    {
        std::ofstream abc(file("tune.abc"));
        abc << "X:1\nT:Up the scale\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\nCz Dz Ez Fz | Gz Az Bz cz |]\n";
    }
    const auto mid = home / "up-the-scale.mid";
    ASSERT_EQ(run(QStringLiteral("abc2midi"), {QString::fromStdString(file("tune.abc").string()), QStringLiteral("-o"),
                                               QString::fromStdString(mid.string())}),
              0);
    ASSERT_EQ(notesOf(mid), tune) << "abc2midi wrote another tune";

    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    shot("start");

    // Opened as a person does: the panel lists the home folder, the file is clicked and opened.
    choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
    QQuickItem* listed = showing(QString::fromStdString(mid.filename().string()));
    shot("open-panel");
    ASSERT_TRUE(listed) << "the open panel does not list " << mid;
    click(listed);
    QQuickItem* open = labelled(QStringLiteral("Open"));
    ASSERT_TRUE(open);
    click(open);
    ASSERT_TRUE(waitFor([&] { return project().noteCount() == static_cast<std::int64_t>(tune.size()); }))
        << "the opened project holds " << project().noteCount() << " notes";
    shot("opened");

    // The WAV: two bars at 120 are 4 s; the export may add a tail, never a second bar's worth too little.
    const auto wav = exportAs(QStringLiteral("wav"), ".wav");
    if (!wav.empty()) {
        QByteArray probe;
        ASSERT_EQ(run(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=channels,sample_rate:format=duration"), QStringLiteral("-of"),
                       QStringLiteral("default=noprint_wrappers=1"), QString::fromStdString(wav.string())},
                      20000, &probe),
                  0)
            << probe.toStdString();
        EXPECT_EQ(field(probe, "channels"), "2") << probe.toStdString();
        const int rate = std::stoi("0" + field(probe, "sample_rate"));
        EXPECT_TRUE(rate == 44100 || rate == 48000) << probe.toStdString();
        const double seconds = std::stod("0" + field(probe, "duration"));
        EXPECT_GE(seconds, 3.9) << probe.toStdString();
        EXPECT_LE(seconds, 16.0) << probe.toStdString();
        EXPECT_GT(peak(wav), 0.02) << "the WAV is silent";
        EXPECT_GE(onsets(wav).size(), 6u) << "the WAV's notes are not heard one by one";
    }

    // The MusicXML: MuseScore reads it and writes it out again as MIDI; the same tune comes back.
    const auto xml = exportAs(QStringLiteral("musicxml"), ".musicxml");
    if (!xml.empty()) {
        const auto back = file("back.mid");
        QByteArray said;
        const int status = run(QStringLiteral("musescore3"),
                               {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-o"),
                                QString::fromStdString(back.string()), QString::fromStdString(xml.string())},
                               120000, &said);
        ASSERT_EQ(status, 0) << "musescore3 cannot read the MusicXML: " << said.toStdString();
        EXPECT_EQ(notesOf(back), tune) << "MuseScore reads another tune from the MusicXML";
    }
}

// The names a session writes into its files are the names its window shows: a blank project's grand piano
// track and title in English in an English session, in Chinese in a Chinese one, in the MIDI file as
// midicsv reads it and in the printable page.
namespace {

struct Exported {
    bool english;
    std::string title, track, lang;
    QString save;
};

}  // namespace

class NamesByHand : public FilesByHand {
protected:
    void exportIn(const Exported& s) {
        platform::defaults().set(std::string(frame::englishKey), s.english);
        startStudio();
        choose(QStringLiteral("studio.project"), QStringLiteral("project:blank"));
        ASSERT_TRUE(waitFor([&] { return project().parts->size() == 1; }));
        ASSERT_EQ(project().title, "未命名作品") << "the blank project stores another title";
        ASSERT_EQ(project().parts->front().name, "三角钢琴") << "the blank project stores another track name";

        const auto mid = exportAs(QStringLiteral("mid"), ".mid", s.save);
        ASSERT_FALSE(mid.empty());
        QByteArray csv;
        ASSERT_EQ(run(QStringLiteral("midicsv"), {QString::fromStdString(mid.string())}, 20000, &csv), 0);
        // midicsv writes each byte above 127 as a backslash and three octal digits.
        std::string names;
        for (std::size_t i = 0; i < static_cast<std::size_t>(csv.size()); ++i) {
            if (csv[i] == '\\' && i + 3 < static_cast<std::size_t>(csv.size())) {
                names += static_cast<char>(std::stoi(csv.mid(static_cast<int>(i) + 1, 3).toStdString(), nullptr, 8));
                i += 3;
            } else {
                names += csv[i];
            }
        }
        EXPECT_NE(names.find("Title_t, \"" + s.title + "\""), std::string::npos) << names;
        EXPECT_NE(names.find("Title_t, \"" + s.track + "\""), std::string::npos) << names;

        const auto page = exportAs(QStringLiteral("staff"), ".html", s.save);
        ASSERT_FALSE(page.empty());
        std::ifstream in(page, std::ios::binary);
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(html.find(s.lang), std::string::npos);
        EXPECT_NE(html.find(s.track), std::string::npos);
        EXPECT_NE(html.find("<h1>" + s.title + "</h1>"), std::string::npos);
    }
};

TEST_F(NamesByHand, AnEnglishSessionWritesEnglishNames) {
    exportIn({true, "Untitled", "Grand Piano", "lang=\"en\"", QStringLiteral("Save")});
}

TEST_F(NamesByHand, AChineseSessionWritesChineseNames) {
    exportIn({false, "未命名作品", "三角钢琴", "lang=\"zh-CN\"", QStringLiteral("保存")});
}

// A version saved from the versions card is confirmed in sight while the card is open.
TEST_F(FilesByHand, SavingAVersionIsConfirmedInSight) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    click(QStringLiteral("studio.versions"));
    QQuickItem* snapshot = waitForItem(QStringLiteral("versions.snapshot"));
    ASSERT_TRUE(snapshot) << "the versions card does not open";
    click(snapshot);
    QQuickItem* notice = nullptr;
    EXPECT_TRUE(waitFor([&] {
        notice = find(QStringLiteral("studio.notice"));
        return notice && notice->property("text").toString() == QStringLiteral("Saved a project version.");
    })) << "the saved version is confirmed nowhere in sight";
    shot("version-saved");
    if (notice) {
        const QRectF r = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
        EXPECT_TRUE(QRectF(0, 0, window()->width(), window()->height()).contains(r));
    }
}
