#pragma once
// Where downloads are kept in the user's download folder, and under which names. GTK-free and
// without file system calls: the GTK side makes the folders and moves the files.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vane {

// The name given to a download whose suggested name leaves nothing usable.
inline constexpr std::string_view fallbackDownloadName = "download";

// The longest name, in bytes, that a download is kept under before its " (N)" number: well
// below the 255 bytes that a file name may have, so that the number always fits.
inline constexpr std::size_t maxDownloadNameBytes = 200;

// The highest number that a download's name is given ("notes (9999).txt"): a download for which
// the name and every number up to this one are taken is not kept.
inline constexpr unsigned maxDownloadNameNumber = 9999;

// A plain file name from the name that the engine suggests for a download: its last component
// ("/" and "\" both separate), control characters (0x01 to 0x1F, 0x7F, and NUL) replaced by "_",
// leading dots and spaces removed so that the file is not hidden, shortened to
// `maxDownloadNameBytes` (the extension kept, UTF-8 sequences never cut). `fallbackDownloadName`
// when nothing is left.
std::string safeDownloadName(std::string_view suggested);

// Where one download goes.
struct DownloadPlan {
    // The user's download folder, made if missing: the XDG download directory when one is
    // configured (also when it is the home folder: that is the user's choice), else
    // "~/Downloads".
    std::filesystem::path folder;
    // The mkdtemp template of the download's staging folder in `folder`: new, so only this
    // process writes into it; the leading dot keeps it out of sight while the download runs.
    std::string staging;
    // The safe name that it is written under in the staging folder, and kept under.
    std::string name;
};

// The plan for a download that the engine suggests `suggested` for (null: no name), given the
// configured download directory (null: none) and the home folder.
DownloadPlan planDownload(const char* configuredFolder, const char* home, const char* suggested);

// The name of the `number`th other file of that name: " (number)" before the extension
// ("notes.txt", 1 -> "notes (1).txt"), or at the end of a name without one ("notes",
// ".profile", "notes."). Number 0 is the name itself.
std::string numberedDownloadName(std::string_view name, unsigned number);

// The number that `entry`, a name in a folder, has among the names of `name`: 0 for the name
// itself, N for numberedDownloadName(name, N) with N from 1 to maxDownloadNameNumber (written
// as that function writes it); nothing for any other name.
std::optional<unsigned> downloadNameNumber(std::string_view name, std::string_view entry);

// Which numbered name each finished download of a run is moved to: the first free one in the
// order " (1)", " (2)" ..., at a cost that does not grow with the names already taken. For each
// folder and name it remembers the number after the last one it gave, and tries that first.
// When the name is met taken for the first time in the run (or the remembered number and the
// few after it are), the folder is read once, in one pass, and the numbers found taken are
// remembered too and never tried; a name taken after that (someone else writing into the folder)
// costs one more try, and a download that meets a few of those in a row is not kept. So the
// downloads of one name cost one move each and one pass over the folder in all, also when
// "notes.txt" ... "notes (9999).txt" are all there; trying names one by one made the n-th
// download of a name cost n moves, and reading the folder for every download would cost a pass
// over it each time.
class DownloadNumbering {
public:
    // Moves the download to its name of that number, never replacing a file: 0 when it has been
    // moved, EEXIST when the name is taken, else the errno value of the failure.
    using Move = std::function<int(unsigned number)>;
    // Calls `see` with the name of every entry of the folder (in one pass).
    using Read = std::function<void(const std::function<void(std::string_view entry)>& see)>;

    struct Placement {
        enum class Kind {
            moved,       // under the name of `number`
            noFreeName,  // none of the names tried was free, nor any name read from the folder
            failed,      // the move to the name of `number` failed with `error`
        };
        Kind kind;
        unsigned number = 0;
        int error = 0;
    };

    Placement place(std::string_view folder, std::string_view name, const Move& move,
                    const Read& read);

private:
    struct Next {
        unsigned number = 0;
        // Once the folder has been read for the name: which numbers are known taken.
        std::vector<bool> taken;
    };
    // By folder and name ("<folder>\0<name>"); cleared when it would outgrow its bound.
    std::unordered_map<std::string, Next> next_;
};

}  // namespace vane
