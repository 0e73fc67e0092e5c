// The printable pages in a real browser: Chromium's DOM, the track chooser, print to PDF (A4, without
// the navigation), and screenshots for a person to look at beside MuseScore's engraving.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Scores.h"
#include "notation/Exchange3.h"
#include "notation/Notation3.h"
#include "support/Tools.h"

namespace quillmar::notation {
namespace {

using namespace testing;
using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

const std::filesystem::path screens = std::filesystem::path(QUILLMAR_SCREENS) / "notation";

void writeFile(const std::filesystem::path& path, std::string_view data) {
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Headless Chromium in its own profile. CI runs as root, hence no sandbox; its D-Bus complaints are harmless.
class Browser {
public:
    std::string run(std::vector<std::string> arguments) {
        std::vector<std::string> argv{"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                      "--user-data-dir=" + folder.file("profile")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto result = runTool(argv);
        EXPECT_TRUE(result.started) << result.err;
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }
    TempFolder folder;
};

TEST(NotationBrowser, PagesReadPrintAndChooseTracks) {
    std::filesystem::create_directories(screens);
    Browser browser;
    const auto project = feature();
    for (std::string mode : {"staff", "number", "tab"}) {
        const std::string html(Notation3::html(project, mode).view());
        const std::string file = browser.folder.file(mode + ".html");
        writeFile(file, html);
        writeFile(screens / ("feature-" + mode + ".html"), html);

        // The DOM: one section per bar, one figure per track and voice, titles and names as text only.
        const std::string dom = browser.run({"--dump-dom", "file://" + file});
        EXPECT_EQ(count(dom, "<section>"), project.bars->size()) << mode;
        EXPECT_EQ(count(dom, "<figure "), count(html, "<figure ")) << mode;
        EXPECT_EQ(count(dom, "<b>"), 0u) << "a title is text, never markup";
        EXPECT_NE(dom.find("练习曲 · Étude &lt;b&gt;&amp;"), std::string::npos);

        // Every inline SVG is well-formed XML on its own.
        std::string svgs = "<all>";
        const std::regex svg("<svg[^]*?</svg>");
        std::size_t images = 0;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), svg); it != std::sregex_iterator(); ++it, ++images)
            svgs += it->str();
        writeFile(browser.folder.file(mode + ".svgs.xml"), svgs + "</all>");
        const auto lint = runTool({"xmllint", "--noout", browser.folder.file(mode + ".svgs.xml")});
        EXPECT_EQ(lint.status, 0) << lint.output();
        EXPECT_EQ(images, count(html, "<figure "));

        // Print: A4 pages without the navigation.
        const std::string pdf = (screens / ("feature-" + mode + ".pdf")).string();
        browser.run({"--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + file});
        const std::string info = mustRun({"pdfinfo", pdf});
        EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
        const std::string printed = mustRun({"pdftotext", pdf, "-"});
        EXPECT_EQ(printed.find("打印 / 存为 PDF"), std::string::npos);
        EXPECT_NE(printed.find("实音记谱"), std::string::npos);
        mustRun({"pdftoppm", "-png", "-r", "70", "-f", "1", "-l", "2", pdf, (screens / ("feature-" + mode + "-print")).string()});
        browser.run({"--window-size=1100,1500", "--hide-scrollbars", "--screenshot=" + (screens / ("feature-" + mode + ".png")).string(),
                     "file://" + file});
    }

    // The chooser, driven in an iframe: only the chosen track's figures stay, and its name heads the page.
    const std::string wrapper = browser.folder.file("wrapper.html");
    writeFile(wrapper, R"(<!doctype html><html><body><iframe id="f" src="staff.html"></iframe><pre id="out"></pre><script>
const f = document.getElementById("f");
f.addEventListener("load", () => {
  const d = f.contentDocument, which = d.getElementById("which"), result = [];
  const visible = () => [...d.querySelectorAll("figure")].filter(x => x.style.display !== "none").map(x => x.dataset.part);
  which.value = "1"; which.dispatchEvent(new Event("change"));
  result.push("one:" + [...new Set(visible())].join(",") + ":" + d.getElementById("part").textContent);
  which.value = "all"; which.dispatchEvent(new Event("change"));
  result.push("all:" + [...new Set(visible())].join(",") + ":" + d.getElementById("part").textContent);
  document.getElementById("out").textContent = result.join("|");
});
</script></body></html>)");
    const std::string dom = browser.run({"--allow-file-access-from-files", "--virtual-time-budget=3000", "--dump-dom", "file://" + wrapper});
    EXPECT_NE(dom.find("one:1:2 · 贝斯|all:0,1,2,3:总谱"), std::string::npos) << dom.substr(dom.find("<pre"), 200);

    // MuseScore's engraving of our MusicXML of the same project, for comparison.
    TempFolder runtime;
    chmod(runtime.path().c_str(), 0700);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string xml = (screens / "feature.musicxml").string();
    writeFile(xml, Exchange3::xml(project).view());
    const auto engraved = runTool({"mscore3", "-o", (screens / "feature-musescore.png").string(), xml});
    EXPECT_TRUE(std::filesystem::exists(screens / "feature-musescore-1.png")) << engraved.output();
}

}  // namespace
}  // namespace quillmar::notation
