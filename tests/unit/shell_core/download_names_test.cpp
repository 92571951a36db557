#include <cerrno>
#include <optional>
#include <set>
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
             {"a\x1b[31m.txt", "a_[31m.txt"},
             {"relat\xC3\xB3rio final.csv", "relat\xC3\xB3rio final.csv"},
             {"notes.txt.", "notes.txt."},
         }) {
        EXPECT_EQ(safeDownloadName(c.suggested), c.safe) << c.suggested;
    }
}

TEST(DownloadNames, EveryControlByteIsReplaced) {
    std::vector<unsigned char> controls;
    for (unsigned char byte = 0x00; byte < 0x20; ++byte) controls.push_back(byte);
    controls.push_back(0x7F);
    for (const unsigned char byte : controls) {
        const std::string suggested = std::string("a") + static_cast<char>(byte) + "b.txt";
        EXPECT_EQ(safeDownloadName(suggested), "a_b.txt") << "byte " << unsigned{byte};
    }
    // The bytes next to them are kept.
    EXPECT_EQ(safeDownloadName("a b~c\xC2\x80.txt"), "a b~c\xC2\x80.txt");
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

TEST(DownloadPlan, FolderStagingAndNameFollowFromTheEnvironmentAndTheSuggestedName) {
    struct Case {
        const char* configured;
        const char* home;
        const char* suggested;
        std::string_view folder;
        std::string_view staging;
        std::string_view name;
    };
    for (const Case& c : std::vector<Case>{
             {"/data/dl", "/home/u", "notes.txt", "/data/dl", "/data/dl/.vane-download-XXXXXX",
              "notes.txt"},
             {nullptr, "/home/u", "notes.txt", "/home/u/Downloads",
              "/home/u/Downloads/.vane-download-XXXXXX", "notes.txt"},
             {nullptr, "/home/u/", "notes.txt", "/home/u/Downloads",
              "/home/u/Downloads/.vane-download-XXXXXX", "notes.txt"},
             // A configured folder that is the home folder is the user's choice.
             {"/home/u", "/home/u", "notes.txt", "/home/u", "/home/u/.vane-download-XXXXXX",
              "notes.txt"},
             {"/data/dl/", "/home/u", "notes.txt", "/data/dl/", "/data/dl/.vane-download-XXXXXX",
              "notes.txt"},
             // The name is the safe one: the staging folder and the name never leave the folder.
             {"/data/dl", "/home/u", "../../.bashrc", "/data/dl", "/data/dl/.vane-download-XXXXXX",
              "bashrc"},
             {"/data/dl", "/home/u", ".vane-download-XXXXXX/../x", "/data/dl",
              "/data/dl/.vane-download-XXXXXX", "x"},
             {"/data/dl", "/home/u", "", "/data/dl", "/data/dl/.vane-download-XXXXXX", "download"},
             {"/data/dl", "/home/u", nullptr, "/data/dl", "/data/dl/.vane-download-XXXXXX",
              "download"},
         }) {
        const DownloadPlan plan = planDownload(c.configured, c.home, c.suggested);
        const std::string_view configured = c.configured != nullptr ? c.configured : "(none)";
        EXPECT_EQ(plan.folder.string(), c.folder) << configured << " " << c.home;
        EXPECT_EQ(plan.staging, c.staging) << configured << " " << c.home;
        EXPECT_EQ(plan.name, c.name) << (c.suggested != nullptr ? c.suggested : "(none)");
    }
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

TEST(DownloadNames, NumberOfAnEntryAmongTheNamesOfAName) {
    for (const std::string_view name : {"notes.txt", "notes", ".profile", "archive.tar.gz"}) {
        for (const unsigned number : {0U, 1U, 9U, 10U, 123U, maxDownloadNameNumber}) {
            EXPECT_EQ(downloadNameNumber(name, numberedDownloadName(name, number)), number)
                << name << " " << number;
        }
    }
    for (const std::string_view entry :
         {"notes (0).txt", "notes (01).txt", "notes (10000).txt", "notes ().txt", "notes(1).txt",
          "notes (1)", "notes (1).txt.part", "notes (1) (1).txt", "notes (-1).txt",
          "notes (+1).txt", "notes (1 ).txt", "Notes.txt", "notes.txt (1)", ".txt"}) {
        EXPECT_EQ(downloadNameNumber("notes.txt", entry), std::nullopt) << entry;
    }
}

// A folder of names in memory that counts what a DownloadNumbering asks of it.
struct Folder {
    std::set<std::string> names;
    unsigned moves = 0;
    unsigned reads = 0;

    DownloadNumbering::Placement place(DownloadNumbering& numbering, const std::string& name,
                                       int failure = 0) {
        return numbering.place(
            "/downloads", name,
            [&](unsigned number) {
                ++moves;
                if (failure != 0) return failure;
                return names.insert(numberedDownloadName(name, number)).second ? 0 : EEXIST;
            },
            [&](const std::function<void(std::string_view)>& see) {
                ++reads;
                for (const std::string& entry : names) see(entry);
            });
    }
};

TEST(DownloadNumbering, EachDownloadCostsAFewMovesHoweverManyNamesAreTaken) {
    using Kind = DownloadNumbering::Placement::Kind;
    Folder folder;
    DownloadNumbering numbering;
    for (unsigned n = 0; n < 1000; ++n) {
        const DownloadNumbering::Placement placed = folder.place(numbering, "x.bin");
        ASSERT_EQ(placed.kind, Kind::moved);
        ASSERT_EQ(placed.number, n);
    }
    EXPECT_EQ(folder.moves, 1000U);
    EXPECT_EQ(folder.reads, 0U);

    // Taken before the run, with a gap: the first free number, after one read of the folder.
    folder = Folder{};
    for (unsigned n = 0; n <= 500; ++n) folder.names.insert(numberedDownloadName("y.bin", n));
    folder.names.erase("y (7).bin");
    EXPECT_EQ(folder.place(numbering, "y.bin").number, 7U);
    EXPECT_EQ(folder.place(numbering, "y.bin").number, 501U);
    EXPECT_EQ(folder.reads, 1U);
    EXPECT_EQ(folder.moves, 3U);

    // Every number taken: one read in all, and no more moves for the downloads after it.
    folder = Folder{};
    for (unsigned n = 0; n <= maxDownloadNameNumber; ++n) {
        folder.names.insert(numberedDownloadName("z.bin", n));
    }
    for (int download = 0; download < 100; ++download) {
        EXPECT_EQ(folder.place(numbering, "z.bin").kind, Kind::noFreeName);
    }
    EXPECT_EQ(folder.reads, 1U);
    EXPECT_EQ(folder.moves, 1U);
    EXPECT_EQ(folder.names.size(), maxDownloadNameNumber + 1);

    // Names taken behind its back: a few tries, then one read, a few more, then not kept.
    folder = Folder{};
    DownloadNumbering other;
    EXPECT_EQ(folder.place(other, "w.bin").number, 0U);
    for (unsigned n = 1; n <= 50; ++n) folder.names.insert(numberedDownloadName("w.bin", n));
    EXPECT_EQ(folder.place(other, "w.bin").number, 51U);
    EXPECT_EQ(folder.reads, 1U);
    EXPECT_EQ(folder.moves, 10U);
}

TEST(DownloadNumbering, AFailedMoveIsReportedWithItsNumber) {
    Folder folder;
    DownloadNumbering numbering;
    const DownloadNumbering::Placement failed = folder.place(numbering, "x.bin", EACCES);
    EXPECT_EQ(failed.kind, DownloadNumbering::Placement::Kind::failed);
    EXPECT_EQ(failed.number, 0U);
    EXPECT_EQ(failed.error, EACCES);
    EXPECT_EQ(folder.moves, 1U);
    // The same folder and name are tried from there again.
    EXPECT_EQ(folder.place(numbering, "x.bin").number, 0U);
}

}  // namespace
}  // namespace vane
