#pragma once
// The debug forms of error values: quoted texts and the "Name { field: value, ... }" shape.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane {

// Appends `byte` as the escape "\xNN" (small-letter digits).
void appendByteEscape(std::string& out, unsigned char byte);

// Appends `text` with quotes, backslashes and control bytes escaped, so that it stays on one
// line and shows exactly which bytes were given: \" \\ \n \r \t, other bytes below 0x20 and
// 0x7F as \xNN. Other bytes, those above 0x7F included, are kept.
void appendDebugEscaped(std::string& out, std::string_view text);

// Appends `text` escaped as above, between double quotes.
void appendDebugQuoted(std::string& out, std::string_view text);

// `text` escaped as above, between double quotes.
std::string debugQuoted(std::string_view text);

// `name { first: value, second: value }`, each value as given (quote texts with debugQuoted).
std::string debugStruct(
    std::string_view name,
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace quorvane
