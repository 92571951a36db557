#pragma once
// The default window icon: the 32x32 emblem as RGBA bytes (not premultiplied), rows from the top.
// Defined in a source generated at build time from icons/32x32.png (library
// quorvane_default_window_icon), so the pixels always match the executable's 32-pixel icon.
#include <array>
#include <cstdint>

namespace quorvane {

extern const std::array<std::uint8_t, 4096> defaultWindowIconRgba;

}  // namespace quorvane
