#pragma once
// The names under which downloads are kept in the user's download folder. GTK-free.

#include <cstddef>
#include <string>
#include <string_view>

namespace vane {

// The name given to a download whose suggested name leaves nothing usable.
inline constexpr std::string_view fallbackDownloadName = "download";

// The longest name, in bytes, that a download is kept under before its " (N)" number: well
// below the 255 bytes that a file name may have, so that the number always fits.
inline constexpr std::size_t maxDownloadNameBytes = 200;

// A plain file name from the name that the engine suggests for a download: its last component
// ("/" and "\" both separate), control characters replaced by "_", leading dots and spaces
// removed so that the file is not hidden, shortened to `maxDownloadNameBytes` (the extension
// kept, UTF-8 sequences never cut). `fallbackDownloadName` when nothing is left.
std::string safeDownloadName(std::string_view suggested);

// The name of the `number`th other file of that name: " (number)" before the extension
// ("notes.txt", 1 -> "notes (1).txt"), or at the end of a name without one ("notes",
// ".profile", "notes."). Number 0 is the name itself.
std::string numberedDownloadName(std::string_view name, unsigned number);

}  // namespace vane
