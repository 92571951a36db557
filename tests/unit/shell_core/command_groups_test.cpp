#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "access/permission_catalogue.hpp"
#include "shell/core/bridge_decision.hpp"
#include "shell/core/command_groups.hpp"

namespace vane {
namespace {

// A group answers only what a grant lets through, and grants are made from the commands of its
// owner in the catalogue, "core:<group>" ("window" is "core:window"): a registered group without
// an owner with commands could never run. The internal channel group is the exception: its fetch
// is exempt and never put to the authority, so the catalogue has no owner for it.
TEST(CommandGroups, EveryRegisteredGroupHasItsOwnerInTheCatalogue) {
    const quorvane::PermissionCatalogue catalogue = quorvane::buildPermissionCatalogue();
    bool channelRegistered = false;
    for (const std::string_view group : CommandGroups::builtIn({}).names()) {
        const std::string owner = "core:" + std::string(group);
        const quorvane::PermissionManifest* manifest = catalogue.find(owner);
        if (group == channelGroupName) {
            channelRegistered = true;
            EXPECT_EQ(manifest, nullptr) << "the channel group has an owner " << owner;
            continue;
        }
        ASSERT_NE(manifest, nullptr) << "group \"" << group << "\" has no owner " << owner
                                     << " in the catalogue (src/access/permission_catalogue.cpp)";
        EXPECT_FALSE(manifest->rules.empty()) << owner << " has no commands";
        EXPECT_TRUE(manifest->defaultGroup.has_value()) << owner << " has no default set";
    }
    EXPECT_TRUE(channelRegistered);
}

}  // namespace
}  // namespace vane
