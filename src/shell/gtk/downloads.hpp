#pragma once
// Where the downloads of a web context go: the user's download folder, each under a name of its
// own. A download is written in a private staging folder inside the download folder and moved
// to its final name only when it is complete, so no existing file is ever replaced and a failed
// or cancelled download leaves nothing under a final name. Downloads are cancelled once the file
// system of the download folder has less than a reserve free (see download_space.hpp).

#include <cstdint>
#include <list>
#include <memory>

#include <webkit2/webkit2.h>

#include "shell/core/download_names.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace vane {

// Removes the staging folders of the downloads still running, and what they hold, for a process
// that ends now without its destructors (the display gone). Call on the main thread.
void removeDownloadStaging();

class Downloads {
public:
    // Takes over every download that `context` starts.
    explicit Downloads(WebKitWebContext* context);
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;
    // Cancels the downloads still running and removes what they have written.
    ~Downloads();

private:
    friend void removeDownloadStaging();
    struct Download;

    static void started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean decideDestination(WebKitDownload* download, gchar* suggested, gpointer entry);
    static void failed(WebKitDownload* download, GError* error, gpointer entry);
    static void finished(WebKitDownload* download, gpointer entry);
    static void receivedData(WebKitDownload* download, guint64 length, gpointer entry);

    SignalConnection startedConnection_;
    std::list<std::unique_ptr<Download>> running_;
    DownloadNumbering numbering_;
    // What the downloads have received since the free space was last looked at, and after how
    // much to look again.
    std::uint64_t receivedSinceCheck_ = 0;
    std::uint64_t checkAfter_ = 0;
};

}  // namespace vane
