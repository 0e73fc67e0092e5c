/*
 * Drives PluginPanel3Model, the Qt model behind the plug-in list, over a library in a temporary
 * folder. Actions do not throw at the caller: a failure becomes the text in `problem`, and the
 * list is scanned again so that it shows what is on disk. Tests therefore change files behind the
 * model's back and then check the message and the list together. Rows are addressed by index into
 * the latest scan, so an index is valid only until the next one.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Failure.h"
#include "ideas/PluginPanel3Model.h"
#include "IdeasFixture.h"
#include "platform/defaults/Folders.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

// The two steps differ in operation, `every` and `offset`, so the description of steps can show a
// mix-up between them.
std::string plugin(const std::string& id) {
    return R"({"api":1,"id":")" + id +
           R"(","name":"Pulse","version":3,"steps":[{"op":"velocity","value":10,"every":2,"offset":0},)"
           R"({"op":"gate","value":80,"every":4,"offset":3}]})";
}

struct PanelModel : ::testing::Test {
    platform::TemporaryFolder root{"plugin-panel"};
    PluginPanel3Model model;
    // Only the path is set up here. The folder appears with the first install, so a test that puts
    // files into it has to install something first.
    fs::path folder = root.path() / "ArrangementPlugins";
    void SetUp() override { model.setLibrary(QString::fromStdString(folder.string())); }
    // Writes beside the library, not into it, like a file the user picks for installing.
    fs::path write(const std::string& name, const std::string& text) {
        const auto path = root.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(PanelModel, InstallsListsAndDescribesSteps) {
    model.reload();
    EXPECT_TRUE(model.entries().isEmpty());
    model.install(QString::fromStdString(write("mine.json", plugin("demo.pulse")).string()));
    EXPECT_EQ(model.problem(), "");
    ASSERT_EQ(model.entries().size(), 1);
    const auto entry = model.entries()[0].toMap();
    EXPECT_EQ(entry["title"].toString(), "Pulse · v3");
    EXPECT_EQ(entry["id"].toString(), "demo.pulse");
    EXPECT_TRUE(entry["enabled"].toBool());
    // The fraction is offset + 1 over every, counting from one for the reader: offset 0 of 2 shows
    // as 1/2, and offset 3 of 4 as 4/4.
    EXPECT_EQ(model.stepsText(0, true), "Velocity 10 · 1/2     Length % 80 · 4/4");
    EXPECT_EQ(model.stepsText(0, false), "力度 10 · 1/2     时值 % 80 · 4/4");
    // What the owner gets parses back to the same plug-in.
    EXPECT_EQ(ArrangementPlugin3::parse(model.pluginJson(0).toStdString()),
              model.inventory().entries[0].plugin);
}

TEST_F(PanelModel, AFailedInstallShowsItsMessageAndAFreshList) {
    Language english(true);
    model.install(QString::fromStdString(write("a.json", plugin("demo.pulse")).string()));
    // Another file with the same id, and one the folder got meanwhile.
    fs::copy_file(root.path() / "a.json", folder / "x.json");
    // The path is given as a file URL this time, and `install` takes it as well as a plain path.
    // The rejected x.json below proves that the failed install scanned again.
    model.install(QUrl::fromLocalFile(QString::fromStdString(write("b.json", plugin("demo.pulse")).string())).toString());
    EXPECT_EQ(model.problem(), "ID already installed. Remove the old version before replacing it.");
    EXPECT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.rejected(), QStringList{"x.json"});

    // A vanished path, a folder and a 17 KiB file: the read's error, the list still there.
    for (const auto& path : {root.path() / "gone.json", root.path(),
                             write("big.json", plugin("big") + std::string(17 * 1024, ' '))}) {
        model.install(QString::fromStdString(path.string()));
        // The three reads fail for different reasons, so the test asks for some message and leaves
        // the wording open.
        EXPECT_FALSE(model.problem().isEmpty()) << path;
        EXPECT_EQ(model.entries().size(), 1);
    }
    // A scan that succeeds clears the message of an earlier action.
    model.reload();
    EXPECT_EQ(model.problem(), "");
}

TEST_F(PanelModel, SwitchingAnEntryDeletedMeanwhileShowsTheMoveErrorAndTheListWithoutIt) {
    model.install(QString::fromStdString(write("a.json", plugin("demo.pulse")).string()));
    // The spy is made after the install, so its count starts at zero for the switches below.
    QSignalSpy scans(&model, &PluginPanel3Model::inventoryChanged);
    model.setEnabled(0, true);   // unchanged: nothing
    EXPECT_EQ(scans.count(), 0);
    model.setEnabled(0, false);
    EXPECT_FALSE(model.entries()[0].toMap()["enabled"].toBool());
    EXPECT_TRUE(fs::exists(folder / "demo.pulse.disabled"));
    // The model still lists the entry as disabled, so the next switch tries to rename a file that
    // is gone.
    fs::remove(folder / "demo.pulse.disabled");
    model.setEnabled(0, true);
    // The scan after the failure drops the entry but must keep the message, or the user would see
    // the row vanish without a reason.
    EXPECT_FALSE(model.problem().isEmpty());
    EXPECT_TRUE(model.entries().isEmpty());
}

TEST_F(PanelModel, RemoveAsksFirstAndADismissalClearsTheQuestion) {
    model.install(QString::fromStdString(write("a.json", plugin("demo.pulse")).string()));
    // Asking only records the entry in `removing`. The file is untouched until `confirmRemove`,
    // which deletes it, clears the question and scans again.
    model.askRemove(0);
    EXPECT_EQ(model.removing()["name"].toString(), "Pulse");
    model.dismissRemove();
    EXPECT_TRUE(model.removing().isEmpty());
    EXPECT_TRUE(fs::exists(folder / "demo.pulse.json"));
    model.askRemove(0);
    model.confirmRemove();
    EXPECT_TRUE(model.removing().isEmpty());
    EXPECT_FALSE(fs::exists(folder / "demo.pulse.json"));
    EXPECT_TRUE(model.entries().isEmpty());
}

TEST_F(PanelModel, AFailingExampleShowsItsErrorWithoutAScan) {
    Language english(true);
    model.reload();
    QSignalSpy scans(&model, &PluginPanel3Model::inventoryChanged);
    // The source of the example is replaceable, which lets the test make it fail. The model turns
    // the exception into an empty string and a message.
    model.example = []() -> ArrangementPlugin3 { throw OpusError(ArrangementPlugin3::message(true)); };
    EXPECT_EQ(model.exampleJson(), "");
    EXPECT_EQ(model.problem(), QString::fromStdString(ArrangementPlugin3::message(true)));
    EXPECT_EQ(scans.count(), 0);
}

TEST_F(PanelModel, AFolderThatIsAFileLeavesAnEmptyListAndTheError) {
    fs::create_directories(root.path());
    // A regular file takes the folder's place, so both listing it and creating it fail.
    std::ofstream(folder) << "file";
    model.reload();
    EXPECT_FALSE(model.problem().isEmpty());
    EXPECT_TRUE(model.entries().isEmpty());
    model.install(QString::fromStdString(write("a.json", plugin("demo.pulse")).string()));
    // No Language is set in this test, and the message expected is the Chinese one for a folder
    // that cannot be created.
    EXPECT_NE(model.problem().toStdString().find("无法创建文件夹"), std::string::npos) << model.problem().toStdString();
}

}  // namespace
}  // namespace quillmar::ideas
