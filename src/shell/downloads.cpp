#include "downloads.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "download_names.hpp"
#include "os_error.hpp"

namespace vane {
namespace {

// How many numbered names are tried before a download is left where it was written.
constexpr unsigned maxNameNumber = 9999;

// The staging folder of one download: made with mkdtemp, so it is new and only this process
// writes into it. The leading dot keeps it out of sight while the download runs.
constexpr const char* stagingTemplate = ".vane-download-XXXXXX";

void reportProblem(const std::string& what, int code) {
    std::fprintf(stderr, "vane: %s: %s\n", what.c_str(),
                 quorvane::runtime::OsError{code}.debugForm().c_str());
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
bool complete(WebKitDownload* download, const std::filesystem::path& written) {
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
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
}

}  // namespace

std::filesystem::path downloadFolder() {
    if (const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
        return configured;
    }
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

struct Downloads::Download {
    Download(Downloads& owner_, WebKitDownload* download_)
        : owner(owner_), download(GObjectPtr<WebKitDownload>::borrow(download_)) {}

    Downloads& owner;
    GObjectPtr<WebKitDownload> download;
    SignalConnection decideConnection;
    SignalConnection failedConnection;
    SignalConnection finishedConnection;
    std::filesystem::path folder;
    std::filesystem::path staging;
    std::string name;
    bool failed = false;

    // Moves the finished file from the staging folder to the first free name in the folder;
    // removes it instead when it is not complete.
    void place() const {
        const std::filesystem::path written = staging / name;
        if (!complete(download.get(), written)) {
            removeStaging(staging);
            return;
        }
        for (unsigned number = 0; number <= maxNameNumber; ++number) {
            const std::filesystem::path target = folder / numberedDownloadName(name, number);
            const int error = moveWithoutReplacing(written, target);
            if (error == 0) {
                removeStaging(staging);
                return;
            }
            if (error != EEXIST) {
                reportProblem("a finished download stays in \"" + written.string() +
                                  "\": it cannot be moved to \"" + target.string() + "\"",
                              error);
                return;
            }
        }
        reportProblem("a finished download stays in \"" + written.string() +
                          "\": every name for it is taken",
                      EEXIST);
    }
};

Downloads::Downloads(WebKitWebContext* context)
    : startedConnection_(context, "download-started", G_CALLBACK(&Downloads::started), this) {}

Downloads::~Downloads() {
    startedConnection_.disconnect();
    for (const std::unique_ptr<Download>& entry : running_) {
        entry->decideConnection.disconnect();
        entry->failedConnection.disconnect();
        entry->finishedConnection.disconnect();
        webkit_download_cancel(entry->download.get());
        removeStaging(entry->staging);
    }
}

void Downloads::started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto& owner = *static_cast<Downloads*>(self);
    auto entry = std::make_unique<Download>(owner, download);
    Download* raw = entry.get();
    raw->decideConnection = SignalConnection(download, "decide-destination",
                                             G_CALLBACK(&Downloads::decideDestination), raw);
    raw->failedConnection =
        SignalConnection(download, "failed", G_CALLBACK(&Downloads::failed), raw);
    raw->finishedConnection =
        SignalConnection(download, "finished", G_CALLBACK(&Downloads::finished), raw);
    owner.running_.push_back(std::move(entry));
}

// Every download is placed by the shell: the engine's own choice (the suggested name, as it
// is, in the download folder or the home folder) never applies.
gboolean Downloads::decideDestination(WebKitDownload* download, gchar* suggested,
                                      gpointer entry) {
    auto& self = *static_cast<Download*>(entry);
    self.folder = downloadFolder();
    if (g_mkdir_with_parents(self.folder.c_str(), 0700) != 0) {
        const int error = errno;
        reportProblem("a download is cancelled: the download folder \"" + self.folder.string() +
                          "\" cannot be made",
                      error);
        webkit_download_cancel(download);
        return TRUE;
    }
    std::string staging = (self.folder / stagingTemplate).string();
    if (g_mkdtemp_full(staging.data(), 0700) == nullptr) {
        const int error = errno;
        reportProblem("a download is cancelled: no staging folder can be made in \"" +
                          self.folder.string() + "\"",
                      error);
        webkit_download_cancel(download);
        return TRUE;
    }
    self.staging = staging;
    self.name = safeDownloadName(suggested != nullptr ? suggested : "");
    GFreeText uri(g_filename_to_uri((self.staging / self.name).c_str(), nullptr, nullptr));
    // The staging folder is new, so nothing there is ever to be replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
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
