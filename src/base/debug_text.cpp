#include "base/debug_text.hpp"

#include "base/hex.hpp"

namespace quorvane {

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHexByte(out, byte);
}

void appendDebugEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                appendByteEscape(out, byte);
            } else {
                out.push_back(c);
            }
        }
    }
}

void appendDebugQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    appendDebugEscaped(out, text);
    out.push_back('"');
}

std::string debugQuoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    appendDebugQuoted(quoted, text);
    return quoted;
}

std::string debugStruct(
    std::string_view name,
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    std::string out(name);
    out += " {";
    const char* separator = " ";
    for (const auto& [field, value] : fields) {
        out += separator;
        out += field;
        out += ": ";
        out += value;
        separator = ", ";
    }
    out += " }";
    return out;
}

}  // namespace quorvane
