#include "shell/gtk/downloads.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "runtime/os_error.hpp"
#include "shell/core/download_names.hpp"
#include "shell/core/download_space.hpp"

namespace vane {
namespace {

// What the downloads report on standard error. Each is written once per run at most, whatever
// a page starts: a page may start downloads without end.
enum class Problem : std::size_t {
    folderNotMade,
    stagingNotMade,
    notMoved,
    namesTaken,
    spaceUnknown,
    spaceShort,
    count
};

// Writes `line`, with the errno value `code` when there is one, the first time that `problem`
// is met only. The shell runs downloads on the main thread only.
void report(Problem problem, const std::string& line, std::optional<int> code = std::nullopt) {
    static std::array<bool, static_cast<std::size_t>(Problem::count)> reported{};
    if (std::exchange(reported[static_cast<std::size_t>(problem)], true)) return;
    const std::string error = code ? ": " + quorvane::runtime::OsError{*code}.debugForm() : "";
    std::fprintf(stderr, "vane: %s%s (reported once)\n", line.c_str(), error.c_str());
}

// After how many received bytes to look at the free space of `folder` again, or nothing when its
// file system has not the downloads' reserve free, or when that cannot be told (then downloads
// do not go on either; reported once).
std::optional<std::uint64_t> bytesToNextSpaceCheck(const std::filesystem::path& folder) {
    struct statvfs space {};
    if (statvfs(folder.c_str(), &space) != 0) {
        const int error = errno;
        report(
            Problem::spaceUnknown,
            "downloads are cancelled: the free space in \"" + folder.string() + "\" cannot be told",
            error);
        return std::nullopt;
    }
    const std::uint64_t size = std::uint64_t{space.f_blocks} * space.f_frsize;
    const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    if (leavesDownloadReserve(size, free)) return downloadSpaceCheckAfter(size, free);
    report(Problem::spaceShort, "downloads are cancelled: less than " +
                                    std::to_string(downloadReserve(size)) +
                                    " bytes are free for \"" + folder.string() + "\"");
    return std::nullopt;
}

// Moves `from` to `to` unless something of that name exists. Returns 0 or the errno value.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without RENAME_NOREPLACE: a new link fails as well when the name is taken.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

// Whether the file written for `download` holds as many bytes as its answer announced. The
// engine reports a download whose connection ended early as finished, with what it got. An
// answer with a content coding is not checked: its length counts the coded bytes.
bool wasWrittenWhole(WebKitDownload* download, const std::filesystem::path& written) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response == nullptr) return true;
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* coding =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (announced == 0 || (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0)) {
        return true;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(written, error);
    return !error && size == announced;
}

void removeStaging(const std::filesystem::path& staging) {
    if (staging.empty()) return;
    // The engine deletes the partial file of a cancelled download itself, and may do so while
    // this removes the folder: remove_all then stops at the entry that has gone, before the
    // folder. Asked again, it removes what is left (a folder already gone is no error).
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(staging, error);
        if (error != std::errc::no_such_file_or_directory) return;
    }
}

// Calls `see` with the name of every entry of `folder`, in one pass; with none when it cannot be
// read.
void readFolder(const std::filesystem::path& folder,
                const std::function<void(std::string_view)>& see) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = readdir(entries)) see(entry->d_name);
    closedir(entries);
}

// Every Downloads of the process, for removeDownloadStaging. The shell runs downloads on the
// main thread only.
std::vector<const Downloads*>& everyDownloads() {
    static std::vector<const Downloads*> all;
    return all;
}

}  // namespace

struct Downloads::Download {
    Download(Downloads& owner_, WebKitDownload* download_)
        : owner(owner_), download(GObjectPtr<WebKitDownload>::borrow(download_)) {}

    Downloads& owner;
    GObjectPtr<WebKitDownload> download;
    // To decide-destination, failed, finished and received-data.
    std::array<SignalConnection, 4> connections;
    std::filesystem::path folder;
    std::filesystem::path staging;
    std::string name;
    bool failed = false;

    // Makes what `plan` names: the download folder, when its file system has the reserve free,
    // and the staging folder in it. False, with a line, when one of them cannot be had.
    bool stage(DownloadPlan& plan) {
        folder = std::move(plan.folder);
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            const int error = errno;
            report(Problem::folderNotMade,
                   "a download is cancelled: the download folder \"" + folder.string() +
                       "\" cannot be made",
                   error);
            return false;
        }
        const std::optional<std::uint64_t> checkAfter = bytesToNextSpaceCheck(folder);
        if (!checkAfter) return false;
        owner.receivedSinceCheck_ = 0;
        owner.checkAfter_ = *checkAfter;
        if (g_mkdtemp_full(plan.staging.data(), 0700) == nullptr) {
            const int error = errno;
            report(Problem::stagingNotMade,
                   "a download is cancelled: no staging folder can be made in \"" +
                       folder.string() + "\"",
                   error);
            return false;
        }
        staging = std::move(plan.staging);
        name = std::move(plan.name);
        return true;
    }

    // Moves the finished file from the staging folder to the first free name in the folder;
    // removes it instead when it is not complete, or when it cannot be moved (one line says so).
    // Then removes the staging folder: no finished download stays hidden.
    void place() {
        const std::filesystem::path written = staging / name;
        if (wasWrittenWhole(download.get(), written)) moveOut(written);
        removeStaging(staging);
    }

    void moveOut(const std::filesystem::path& written) {
        const std::string folderText = folder.string();
        const DownloadNumbering::Placement placement = owner.numbering_.place(
            folderText, name,
            [&](unsigned number) {
                return moveWithoutReplacing(written, folder / numberedDownloadName(name, number));
            },
            [&](const std::function<void(std::string_view)>& see) { readFolder(folder, see); });
        switch (placement.kind) {
        case DownloadNumbering::Placement::Kind::moved: return;
        case DownloadNumbering::Placement::Kind::noFreeName:
            report(Problem::namesTaken, "a finished download is removed: every name for \"" + name +
                                            "\" in \"" + folderText + "\" is taken");
            return;
        case DownloadNumbering::Placement::Kind::failed:
            report(Problem::notMoved,
                   "a finished download is removed: it cannot be moved to \"" +
                       (folder / numberedDownloadName(name, placement.number)).string() + "\"",
                   placement.error);
            return;
        }
    }
};

Downloads::Downloads(WebKitWebContext* context)
    : startedConnection_(context, "download-started", G_CALLBACK(&Downloads::started), this) {
    everyDownloads().push_back(this);
}

Downloads::~Downloads() {
    std::erase(everyDownloads(), this);
    startedConnection_.disconnect();
    for (const std::unique_ptr<Download>& entry : running_) {
        for (SignalConnection& connection : entry->connections) connection.disconnect();
        webkit_download_cancel(entry->download.get());
        removeStaging(entry->staging);
    }
}

void removeDownloadStaging() {
    for (const Downloads* downloads : everyDownloads()) {
        for (const std::unique_ptr<Downloads::Download>& entry : downloads->running_) {
            removeStaging(entry->staging);
        }
    }
}

void Downloads::started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto& owner = *static_cast<Downloads*>(self);
    auto entry = std::make_unique<Download>(owner, download);
    Download* raw = entry.get();
    raw->connections = {
        SignalConnection(download, "decide-destination", G_CALLBACK(&decideDestination), raw),
        SignalConnection(download, "failed", G_CALLBACK(&failed), raw),
        SignalConnection(download, "finished", G_CALLBACK(&finished), raw),
        SignalConnection(download, "received-data", G_CALLBACK(&receivedData), raw)};
    owner.running_.push_back(std::move(entry));
}

// Every download is placed by the shell: the engine's own choice (the suggested name, as it
// is, in the download folder or the home folder) never applies.
gboolean Downloads::decideDestination(WebKitDownload* download, gchar* suggested, gpointer entry) {
    auto& self = *static_cast<Download*>(entry);
    DownloadPlan plan = planDownload(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD),
                                     g_get_home_dir(), suggested);
    if (!self.stage(plan)) {
        webkit_download_cancel(download);
        return TRUE;
    }
    GFreeText uri(g_filename_to_uri((self.staging / self.name).c_str(), nullptr, nullptr));
    // The staging folder is new, so nothing there is ever to be replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

// The free space is looked at again after as many bytes as the last look said, received by all
// the downloads together; once the reserve is not free, every running download is cancelled
// (and removed).
void Downloads::receivedData(WebKitDownload*, guint64 length, gpointer entry) {
    auto& self = *static_cast<Download*>(entry);
    Downloads& owner = self.owner;
    owner.receivedSinceCheck_ += length;
    if (owner.receivedSinceCheck_ < owner.checkAfter_) return;
    owner.receivedSinceCheck_ = 0;
    const std::optional<std::uint64_t> checkAfter = bytesToNextSpaceCheck(self.folder);
    if (checkAfter) {
        owner.checkAfter_ = *checkAfter;
        return;
    }
    // A cancel may end a download, and drop its entry, at once.
    std::vector<GObjectPtr<WebKitDownload>> cancelled;
    for (const std::unique_ptr<Download>& running : owner.running_) {
        if (!running->staging.empty()) {
            cancelled.push_back(GObjectPtr<WebKitDownload>::borrow(running->download.get()));
        }
    }
    for (const GObjectPtr<WebKitDownload>& download : cancelled) {
        webkit_download_cancel(download.get());
    }
}

// "failed" comes before "finished", also for a cancelled download.
void Downloads::failed(WebKitDownload*, GError*, gpointer entry) {
    static_cast<Download*>(entry)->failed = true;
}

void Downloads::finished(WebKitDownload*, gpointer entry) {
    auto& self = *static_cast<Download*>(entry);
    if (self.failed) {
        removeStaging(self.staging);
    } else if (!self.staging.empty()) {
        self.place();
    }
    // Drops the entry, with its connections and its reference of the download; the engine
    // holds its own while it emits.
    std::erase_if(self.owner.running_,
                  [&](const std::unique_ptr<Download>& running) { return running.get() == &self; });
}

}  // namespace vane
