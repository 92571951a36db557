#pragma once
// Decides which of the shell's commands a page may invoke, from the grants in force.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "access/permissions.hpp"
#include "base/ordered_text_map.hpp"

namespace quorvane {

// Pages served from the shell's asset origin.
struct LocalPages {
    bool operator==(const LocalPages&) const = default;
};

// Remote pages whose address matches `urlPattern`. A "*" stands for any run of characters, but
// within the scheme and authority ("https://*.example.com") it never reaches past the end of the
// authority into the path, query or fragment.
struct RemotePages {
    std::string urlPattern;
    bool operator==(const RemotePages&) const = default;
};

// One place in which a command is allowed or denied. The entry applies to a page when the
// label of its window matches one of `windowLabels` or the label of its web view matches one of
// `webviewLabels` ("*" any run of characters, "?" any one), and its origin fits `origin`.
struct AccessEntry {
    std::optional<std::uint64_t> scopeKey;
    std::vector<std::string> windowLabels;
    std::vector<std::string> webviewLabels;
    std::variant<LocalPages, RemotePages> origin;
};

struct ResolvedScope {
    std::vector<nlohmann::json> allowedValues;
    std::vector<nlohmann::json> deniedValues;
};

// The grants in force, keyed by the command text exactly as a page sends it.
struct ResolvedAccessTable {
    OrderedTextMap<std::vector<AccessEntry>> allowedByCommand;
    OrderedTextMap<std::vector<AccessEntry>> deniedByCommand;
    std::map<std::uint64_t, ResolvedScope> commandScopes;
    OrderedTextMap<ResolvedScope> globalScopes;
    // When true, the application's own commands are checked also when they come from a local
    // page.
    bool checksAppCommands = false;
};

// Where the page that sends a command comes from, as the shell classifies it.
struct PageOrigin {
    enum class Kind { Local, Remote };
    Kind kind;
    std::string url;  // the page's address
};

// A lock and the values that the shell keeps under it; empty, and without storage, when made.
class StateStore {
public:
    StateStore() = default;
    StateStore(StateStore&& other);
    StateStore& operator=(StateStore&& other);

    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class CommandAuthority {
public:
    // Takes both by move; makes one empty state store per command scope key and the empty
    // global store.
    CommandAuthority(PermissionCatalogue catalogue, ResolvedAccessTable table);

    // The entries of `allowedByCommand` that grant `command` to the page, or nothing when none
    // does. A matching entry of `deniedByCommand` beats every allow.
    std::optional<std::vector<const AccessEntry*>> resolve(std::string_view command,
                                                           std::string_view windowLabel,
                                                           std::string_view webviewLabel,
                                                           const PageOrigin& origin) const;

    bool checksAppCommands() const { return checksAppCommands_; }

    const PermissionCatalogue& catalogue() const { return catalogue_; }
    const OrderedTextMap<std::vector<AccessEntry>>& allowedByCommand() const {
        return allowedByCommand_;
    }
    const OrderedTextMap<std::vector<AccessEntry>>& deniedByCommand() const {
        return deniedByCommand_;
    }
    const std::map<std::uint64_t, ResolvedScope>& commandScopes() const { return commandScopes_; }
    const OrderedTextMap<ResolvedScope>& globalScopes() const { return globalScopes_; }
    const std::map<std::uint64_t, StateStore>& commandScopeCaches() const {
        return commandScopeCaches_;
    }
    const StateStore& globalScopeCache() const { return globalScopeCache_; }

private:
    PermissionCatalogue catalogue_;
    OrderedTextMap<std::vector<AccessEntry>> allowedByCommand_;
    OrderedTextMap<std::vector<AccessEntry>> deniedByCommand_;
    std::map<std::uint64_t, ResolvedScope> commandScopes_;
    OrderedTextMap<ResolvedScope> globalScopes_;
    std::map<std::uint64_t, StateStore> commandScopeCaches_;
    StateStore globalScopeCache_;
    bool checksAppCommands_;
};

}  // namespace quorvane
