#include "shell/gtk/browsing_profile.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>

#include "runtime/os_error.hpp"
#include "shell/core/asset_origin.hpp"

namespace vane {
namespace {

quorvane::LocatedError profileFolderError(const std::string& what, const gchar* path) {
    return {"Failed to setup app: " + what + " the browsing profile folder \"" + path +
                "\": " + quorvane::runtime::lastOsError().debugForm(),
            quorvane::SourceLocation::current()};
}

// Makes the folder (0700) if it is missing. A folder that is there already keeps the session
// cookie too, so it must be the user's, and only the user's to read: one that belongs to
// someone else fails the set-up, one of the user's own is made 0700. The check and the change
// go through one descriptor, so the folder checked is the folder changed. A folder that is a
// symbolic link is the user's own arrangement: its target is checked for its owner, but its
// mode is the user's to choose (it may be a shared folder such as /tmp).
std::variant<std::string, quorvane::LocatedError> profileFolder(const gchar* base,
                                                                const std::string& identifier) {
    GFreeText path(g_build_filename(base, identifier.c_str(), nullptr));
    if (g_mkdir_with_parents(path.get(), 0700) != 0) {
        return profileFolderError("cannot create", path.get());
    }
    // O_NOFOLLOW makes a link fail to open (ENOTDIR with O_DIRECTORY, else ELOOP).
    int folder = open(path.get(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat entry {};
    const bool linked = folder < 0 && (errno == ENOTDIR || errno == ELOOP) &&
                        lstat(path.get(), &entry) == 0 && S_ISLNK(entry.st_mode);
    if (linked) folder = open(path.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return profileFolderError("cannot open", path.get());
    std::variant<std::string, quorvane::LocatedError> made = std::string(path.get());
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        made = profileFolderError("cannot inspect", path.get());
    } else if (status.st_uid != geteuid()) {
        made = quorvane::LocatedError{
            "Failed to setup app: the browsing profile folder \"" + std::string(path.get()) +
                "\" belongs to uid " + std::to_string(status.st_uid) + ", not to this user (uid " +
                std::to_string(geteuid()) + ")",
            quorvane::SourceLocation::current()};
    } else if (!linked && (status.st_mode & 07777) != 0700 && fchmod(folder, 0700) != 0) {
        made = profileFolderError("cannot make private", path.get());
    }
    ::close(folder);
    return made;
}

GQuark assetErrorQuark() { return g_quark_from_static_string("vane-asset-error-quark"); }

void finishNotFound(WebKitURISchemeRequest* request, const char* uri) {
    const GErrorPtr error(g_error_new(assetErrorQuark(), 0, "asset not found: %s", uri));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

std::variant<std::unique_ptr<BrowsingProfile>, quorvane::LocatedError> BrowsingProfile::open(
    const std::string& identifier, const quorvane::AssetProvider& assets) {
    auto dataFolder = profileFolder(g_get_user_data_dir(), identifier);
    if (auto* error = std::get_if<quorvane::LocatedError>(&dataFolder)) return *error;
    auto cacheFolder = profileFolder(g_get_user_cache_dir(), identifier);
    if (auto* error = std::get_if<quorvane::LocatedError>(&cacheFolder)) return *error;
    return std::unique_ptr<BrowsingProfile>(new BrowsingProfile(
        std::get<std::string>(dataFolder), std::get<std::string>(cacheFolder), assets));
}

BrowsingProfile::BrowsingProfile(const std::string& dataFolder, const std::string& cacheFolder,
                                 const quorvane::AssetProvider& assets)
    : assets_(assets) {
    dataManager_ = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                        "base-cache-directory", cacheFolder.c_str(), nullptr));
    GFreeText cookies(g_build_filename(dataFolder.c_str(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(dataManager_.get()), cookies.get(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    webContext_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(dataManager_.get()));
    const std::string scheme(assetScheme);
    webkit_web_context_register_uri_scheme(webContext_.get(), scheme.c_str(),
                                           &BrowsingProfile::answerAssetRequest, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    downloads_ = std::make_unique<Downloads>(webContext_.get());
}

void BrowsingProfile::close() {
    downloads_.reset();
    webContext_.reset();
    dataManager_.reset();
}

// Every request is finished: with the asset, or with the asset-not-found error.
void BrowsingProfile::answerAssetRequest(WebKitURISchemeRequest* request, gpointer profile) {
    const auto& self = *static_cast<const BrowsingProfile*>(profile);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::optional<std::string_view> path = assetRequestPath(uri);
    if (!path) {
        finishNotFound(request, uri);
        return;
    }
    std::optional<FoundAsset> found =
        findAsset(*path, [&](std::string_view key) { return self.assets_.getAsset(key); });
    if (!found) {
        finishNotFound(request, uri);
        return;
    }
    const auto size = static_cast<gint64>(found->bytes.size());
    const GBytesPtr bytes(g_bytes_new(found->bytes.data(), found->bytes.size()));
    GObjectPtr<GInputStream> stream =
        GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), size));
    const std::string contentType(contentTypeFor(found->key));
    webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace vane
