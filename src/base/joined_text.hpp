#pragma once
// Texts made at compile time from named constant pieces, so that a name spelt once can stand
// inside a longer fixed text.

#include <algorithm>
#include <array>
#include <string_view>

namespace quorvane {

template <const std::string_view&... Pieces>
struct JoinedText {
    static constexpr std::array<char, (Pieces.size() + ... + 0)> chars = [] {
        std::array<char, (Pieces.size() + ... + 0)> joined{};
        auto at = joined.begin();
        ((at = std::copy(Pieces.begin(), Pieces.end(), at)), ...);
        return joined;
    }();
};

// `Pieces` one after another, as one text that lives as long as the program.
template <const std::string_view&... Pieces>
inline constexpr std::string_view joinedText{JoinedText<Pieces...>::chars.data(),
                                             JoinedText<Pieces...>::chars.size()};

}  // namespace quorvane
