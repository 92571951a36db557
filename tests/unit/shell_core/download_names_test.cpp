#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/download_names.hpp"

namespace vane {
namespace {

TEST(DownloadNames, SafeNameIsOnePlainVisibleComponent) {
    struct Case {
        std::string_view suggested;
        std::string_view safe;
    };
    for (const Case& c : std::vector<Case>{
             {"notes.txt", "notes.txt"},
             {"../../notes.txt", "notes.txt"},
             {"..\\..\\notes.txt", "notes.txt"},
             {"/etc/passwd", "passwd"},
             {"a/b\\c.pdf", "c.pdf"},
             {".bashrc", "bashrc"},
             {"...hidden.txt", "hidden.txt"},
             {" . .x", "x"},
             {"dir/", "download"},
             {"", "download"},
             {".", "download"},
             {"..", "download"},
             {"../..", "download"},
             {"a\nb\rc\x7f.txt", "a_b_c_.txt"},
             {std::string_view("a\0b.txt", 7), "a_b.txt"},
             {"\n", "_"},
             {"relat\xC3\xB3rio final.csv", "relat\xC3\xB3rio final.csv"},
             {"notes.txt.", "notes.txt."},
         }) {
        EXPECT_EQ(safeDownloadName(c.suggested), c.safe) << c.suggested;
    }
}

TEST(DownloadNames, LongNamesAreShortenedKeepingTheExtensionAndWholeCharacters) {
    const std::string stem(300, 'a');
    EXPECT_EQ(safeDownloadName(stem + ".pdf"), std::string(196, 'a') + ".pdf");
    EXPECT_EQ(safeDownloadName(stem), std::string(200, 'a'));
    // An extension longer than a quarter of the room is cut with the rest.
    EXPECT_EQ(safeDownloadName("x." + stem), "x." + std::string(198, 'a'));
    // Two-byte characters: 200 bytes would end inside the 100th, so 99 whole ones stay.
    std::string accents;
    for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
    const std::string accented = "b" + accents;
    EXPECT_EQ(safeDownloadName(accented), accented.substr(0, 199));
    EXPECT_LE(safeDownloadName(accents + accents).size(), maxDownloadNameBytes);
}

TEST(DownloadNames, NumbersGoBeforeTheExtension) {
    struct Case {
        std::string_view name;
        unsigned number;
        std::string_view numbered;
    };
    for (const Case& c : std::vector<Case>{
             {"notes.txt", 0, "notes.txt"},
             {"notes.txt", 1, "notes (1).txt"},
             {"notes.txt", 12, "notes (12).txt"},
             {"archive.tar.gz", 2, "archive.tar (2).gz"},
             {"notes", 1, "notes (1)"},
             {".profile", 3, ".profile (3)"},
             {"notes.", 1, "notes. (1)"},
             {"download", 9999, "download (9999)"},
         }) {
        EXPECT_EQ(numberedDownloadName(c.name, c.number), c.numbered) << c.name << " " << c.number;
    }
}

}  // namespace
}  // namespace vane
