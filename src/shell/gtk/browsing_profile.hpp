#pragma once
// The browsing profile that every web view of the run shares, and the asset origin served in it.

#include <memory>
#include <string>
#include <variant>

#include <webkit2/webkit2.h>

#include "base/located_error.hpp"
#include "context/asset_table.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace vane {

class BrowsingProfile {
public:
    // Keeps the profile in "<user data folder>/<identifier>" and its cache in
    // "<user cache folder>/<identifier>" (XDG), cookies in SQLite there, and serves `assets` on
    // vane://localhost/. Both folders are made private (0700), also when they exist already.
    // Gives the error ("Failed to setup app: ...") instead when a folder cannot be made or made
    // private, or belongs to another user.
    static std::variant<std::unique_ptr<BrowsingProfile>, quorvane::LocatedError> open(
        const std::string& identifier, const quorvane::AssetProvider& assets);

    WebKitWebContext* webContext() const { return webContext_.get(); }

    // Cancels the downloads still running, then releases the web context and the data manager,
    // after the last web view has gone, so that the engine writes out what it keeps for the
    // profile.
    void close();

private:
    BrowsingProfile(const std::string& dataFolder, const std::string& cacheFolder,
                    const quorvane::AssetProvider& assets);

    static void answerAssetRequest(WebKitURISchemeRequest* request, gpointer profile);

    const quorvane::AssetProvider& assets_;
    GObjectPtr<WebKitWebsiteDataManager> dataManager_;
    GObjectPtr<WebKitWebContext> webContext_;
    std::unique_ptr<Downloads> downloads_;
};

}  // namespace vane
