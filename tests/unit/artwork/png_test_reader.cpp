#include "png_test_reader.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvane::test {
namespace {

struct MemorySource {
    std::span<const std::uint8_t> data;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->data.size() - source->position) {
        png_error(png, "unexpected end of the PNG data");
    }
    std::memcpy(out, source->data.data() + source->position, count);
    source->position += count;
}

// The two libpng phases each stand in a function of their own with only trivial locals, so that a
// longjmp out of libpng skips no destructor and clobbers nothing that is read afterwards.
bool readHeader(png_structp png, png_infop info, MemorySource* source) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, source, readFromMemory);
    png_read_info(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

DecodedPng decodePng(std::span<const std::uint8_t> file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("libpng: out of memory");
    }
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, &info, nullptr); }
    } release{png, info};

    MemorySource source{file, 0};
    if (!readHeader(png, info, &source)) {
        throw std::runtime_error("libpng cannot read the PNG header");
    }
    DecodedPng decoded;
    decoded.width = png_get_image_width(png, info);
    decoded.height = png_get_image_height(png, info);
    decoded.bitDepth = png_get_bit_depth(png, info);
    decoded.colorType = png_get_color_type(png, info);
    if (decoded.bitDepth != 8 || decoded.colorType != PNG_COLOR_TYPE_RGBA) {
        return decoded;
    }
    const std::size_t stride = std::size_t{decoded.width} * 4;
    decoded.rgba.resize(stride * decoded.height);
    std::vector<png_bytep> rows(decoded.height);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = decoded.rgba.data() + row * stride;
    }
    if (!readRows(png, info, rows.data())) {
        throw std::runtime_error("libpng cannot decode the PNG image data");
    }
    return decoded;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorvane::test
