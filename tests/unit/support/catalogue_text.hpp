#pragma once
// The permission catalogue written out as lines of text, for comparisons whose failures show
// which entry differs and how.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "access/permissions.hpp"

namespace quorvane::test {

// Compares two lists whole. The printed lists are cut short after a few dozen entries, so a
// difference also names the first place where they part.
inline void expectSameList(const std::vector<std::string>& actual,
                           const std::vector<std::string>& expected) {
    EXPECT_EQ(actual, expected);
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a != actual.end() || e != expected.end()) {
        ADD_FAILURE() << "first difference at position " << (a - actual.begin()) << ": "
                      << (a != actual.end() ? *a : "(end)") << " where "
                      << (e != expected.end() ? *e : "(end)") << " was expected";
    }
}

// A rule map entry on one line: its key, then the rule's identifier, commands and whichever
// optional fields are present.
inline std::string ruleEntryText(const std::string& key, const PermissionRule& rule) {
    std::string text = key + " {" + rule.identifier + ", allows";
    for (const std::string& command : rule.allowedCommands) {
        text += " " + command;
    }
    text += ", denies";
    for (const std::string& command : rule.deniedCommands) {
        text += " " + command;
    }
    const std::pair<bool, const char*> extras[] = {
        {rule.description.has_value(), "description"},
        {rule.allowedScopes.has_value(), "allowed scopes"},
        {rule.deniedScopes.has_value(), "denied scopes"},
        {rule.platforms.has_value(), "platforms"},
        {rule.version.has_value(), "version"},
    };
    for (const auto& [present, name] : extras) {
        if (present) {
            text += std::string(", with ") + name;
        }
    }
    return text + "}";
}

// A set on one line: its identifier, its description and its members in stored order.
inline std::string groupText(const PermissionGroup& group) {
    std::string text = group.identifier + " {\"" + group.description + "\",";
    for (const std::string& member : group.members) {
        text += " " + member;
    }
    return text + "}";
}

// Every owner in key order: its default set, its rules, its other sets and whether it has a
// global scope schema, one line each.
inline std::vector<std::string> catalogueText(const PermissionCatalogue& catalogue) {
    std::vector<std::string> lines;
    for (const auto& [owner, manifest] : catalogue) {
        lines.push_back(owner + " default set " +
                        (manifest.defaultGroup ? groupText(*manifest.defaultGroup) : "(none)"));
        for (const auto& [key, rule] : manifest.rules) {
            lines.push_back(owner + " rule " + ruleEntryText(key, rule));
        }
        for (const auto& [key, group] : manifest.groups) {
            lines.push_back(owner + " set " + key + " " + groupText(group));
        }
        if (manifest.globalScopeSchema) {
            lines.push_back(owner + " global scope schema " + manifest.globalScopeSchema->dump());
        }
    }
    return lines;
}

}  // namespace quorvane::test
