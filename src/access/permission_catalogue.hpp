#pragma once
// The built-in catalogue of the shell's page-invocable commands.

#include "access/permissions.hpp"

namespace quorvane {

// Builds the ten owners, "core" and the nine command groups, in ascending key order. For each
// command of an owner there is an allow rule and a deny rule; each owner has its "default" set.
PermissionCatalogue buildPermissionCatalogue();

}  // namespace quorvane
