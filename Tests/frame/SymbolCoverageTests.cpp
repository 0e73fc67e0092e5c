/*
 * Scans the QML sources as text for symbol names and checks each against the symbol table, then
 * checks that each table row has an SVG file. Nothing is loaded or drawn, so a name put together
 * at run time is not seen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The name is the text before the first tab, or the whole line if there is none. A table that
// cannot be opened gives an empty set, which the test refuses before comparing.
std::set<std::string> tableSymbols() {
    std::ifstream in(QUILLMAR_SOURCE "/Sources/frame/SymbolTable.tsv");
    std::set<std::string> symbols;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        symbols.insert(line.substr(0, line.find('\t')));
    }
    return symbols;
}

// Symbol names in QML: the string literals given to `symbol:`, `name:` and `icon:` (a face's symbol, a
// Symbol's name, a kit tool's icon), including both arms of a choice, but not the operands of a comparison.
std::set<std::string> usedSymbols(std::set<std::string>& files) {
    // The character before the property may be neither a word character nor a dot, so "nickname:"
    // and "font.name:" do not count.
    const std::regex property(R"((^|[^\w.])(symbol|name|icon)\s*:)");
    // Group 1 catches a comparison operator before the literal. In `icon: mode === "x" ? "sun" :
    // "moon"` the "x" has one and is dropped, while "sun" and "moon" are kept.
    const std::regex literal(R"re((===?\s*|!==?\s*)?"([a-z][a-z0-9.]*)")re");
    std::set<std::string> used;
    for (const char* root : {QUILLMAR_SOURCE "/Sources", QUILLMAR_SOURCE "/Tests"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".qml") continue;
            files.insert(entry.path().string());
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch at;
                // Matching goes line by line, so a literal on the line after its property is not
                // collected.
                if (!std::regex_search(line, at, property)) continue;
                std::string value = at.suffix();
                for (std::sregex_iterator it(value.begin(), value.end(), literal), end; it != end; ++it)
                    if (!(*it)[1].matched) used.insert((*it)[2]);
            }
        }
    }
    return used;
}

}  // namespace

TEST(SymbolTable, EverySymbolTheViewsUseHasARowAndAFile) {
    std::set<std::string> table = tableSymbols();
    ASSERT_FALSE(table.empty());
    std::set<std::string> files;
    std::set<std::string> used = usedSymbols(files);
    ASSERT_FALSE(files.empty());
    // A name known to be in use proves that the patterns still match; with an empty set the loop
    // below would pass without checking anything.
    EXPECT_TRUE(used.count("paintpalette.fill"));
    for (const std::string& symbol : used) {
        EXPECT_TRUE(table.count(symbol)) << "no table row for \"" << symbol << "\"";
    }
    for (const std::string& symbol : table) {
        fs::path file = fs::path(QUILLMAR_SOURCE) / "Resources/generated/icons" / (symbol + ".svg");
        EXPECT_TRUE(fs::is_regular_file(file)) << file << " is missing (run setup.sh)";
    }
}
