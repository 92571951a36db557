// The compiled Windows resources (quorvane.res), read back with the tests' own .res reader: the
// version block, the icon group with its six PNG icons and the manifest, all in language 1033.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/default_window_icon.hpp"
#include "png_test_reader.hpp"
#include "res_reader.hpp"

namespace quorvane::test {
namespace {

constexpr std::uint16_t kLanguageEnglishUs = 1033;

class WindowsResources : public testing::Test {
protected:
    static void SetUpTestSuite() {
        resources_ = new std::vector<Resource>(readResFile(readFileBytes(QUORVANE_WINDOWS_RES)));
    }
    static void TearDownTestSuite() {
        delete resources_;
        resources_ = nullptr;
    }

    static const Resource& find(std::uint16_t type, std::uint16_t name) {
        for (const Resource& resource : *resources_) {
            if (resource.type == ResourceId{type} && resource.name == ResourceId{name}) {
                return resource;
            }
        }
        throw std::runtime_error("no resource of type " + std::to_string(type) + " and name " +
                                 std::to_string(name));
    }

    static std::vector<Resource>* resources_;
};

std::vector<Resource>* WindowsResources::resources_ = nullptr;

TEST_F(WindowsResources, HoldExactlyTheVersionIconsGroupAndManifestInEnglishUs) {
    std::vector<std::pair<ResourceId, ResourceId>> names;
    for (const Resource& resource : *resources_) {
        names.emplace_back(resource.type, resource.name);
        EXPECT_EQ(resource.language, kLanguageEnglishUs);
    }
    std::vector<std::pair<ResourceId, ResourceId>> expected = {
        {resource_type::kVersion, std::uint16_t{1}},
        {resource_type::kGroupIcon, std::uint16_t{32512}},
        {resource_type::kManifest, std::uint16_t{1}}};
    for (std::uint16_t id = 1; id <= 6; ++id) {
        expected.emplace_back(resource_type::kIcon, id);
    }
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// The fixed version that the version text stands for: major.minor.patch.0.
std::pair<std::uint32_t, std::uint32_t> fixedVersionOf(const char* text) {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    if (std::sscanf(text, "%u.%u.%u", &major, &minor, &patch) != 3) {
        throw std::runtime_error(std::string("unexpected version text ") + text);
    }
    return {major << 16 | minor, patch << 16};
}

TEST_F(WindowsResources, VersionBlockCarriesTheProductIdentity) {
    const VersionNode root = readVersionInfo(find(resource_type::kVersion, 1).data);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0);

    const FixedFileInfo fixed = readFixedFileInfo(root.value);
    const auto [versionMs, versionLs] = fixedVersionOf(QUORVANE_VERSION_TEXT);
    EXPECT_EQ(fixed.signature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.structVersion, 0x00010000u);
    EXPECT_EQ(fixed.fileVersionMs, versionMs);
    EXPECT_EQ(fixed.fileVersionLs, versionLs);
    EXPECT_EQ(fixed.productVersionMs, versionMs);
    EXPECT_EQ(fixed.productVersionLs, versionLs);
    EXPECT_EQ(fixed.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.fileFlags, 0u);
    EXPECT_EQ(fixed.fileOs, 0x00040004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(fixed.fileType, 1u);         // VFT_APP
    EXPECT_EQ(fixed.fileSubtype, 0u);
    EXPECT_EQ(fixed.fileDateMs, 0u);
    EXPECT_EQ(fixed.fileDateLs, 0u);

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& stringInfo = root.children[0];
    EXPECT_EQ(stringInfo.key, "StringFileInfo");
    ASSERT_EQ(stringInfo.children.size(), 1u);
    const VersionNode& table = stringInfo.children[0];
    EXPECT_EQ(table.key, "000004b0");
    const std::vector<std::pair<std::string, std::string>> expectedStrings = {
        {"CompanyName", "quorvane"},
        {"FileDescription", "Quorvane"},
        {"FileVersion", QUORVANE_VERSION_TEXT},
        {"ProductName", "Quorvane"},
        {"ProductVersion", QUORVANE_VERSION_TEXT}};
    std::vector<std::pair<std::string, std::string>> strings;
    for (const VersionNode& entry : table.children) {
        EXPECT_TRUE(entry.children.empty()) << entry.key;
        strings.emplace_back(entry.key, entry.text());
    }
    EXPECT_EQ(strings, expectedStrings);

    const VersionNode& varInfo = root.children[1];
    EXPECT_EQ(varInfo.key, "VarFileInfo");
    ASSERT_EQ(varInfo.children.size(), 1u);
    const VersionNode& translation = varInfo.children[0];
    EXPECT_EQ(translation.key, "Translation");
    EXPECT_EQ(translation.type, 0);
    EXPECT_EQ(translation.value, (std::vector<std::uint8_t>{0x00, 0x00, 0xB0, 0x04}));
}

TEST_F(WindowsResources, IconGroupHoldsSixRgbaPngIconsInOrder) {
    const std::vector<GroupIconEntry> entries =
        readGroupIcon(find(resource_type::kGroupIcon, 32512).data);
    const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
    ASSERT_EQ(entries.size(), std::size(sizes));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const GroupIconEntry& entry = entries[i];
        const std::string what = "icon group entry " + std::to_string(i);
        const std::uint8_t sizeByte = sizes[i] == 256 ? 0 : static_cast<std::uint8_t>(sizes[i]);
        EXPECT_EQ(entry.width, sizeByte) << what;
        EXPECT_EQ(entry.height, sizeByte) << what;
        EXPECT_EQ(entry.planes, 1) << what;
        EXPECT_EQ(entry.bitCount, 32) << what;
        EXPECT_EQ(entry.iconId, i + 1) << what;

        const Resource& icon = find(resource_type::kIcon, entry.iconId);
        EXPECT_EQ(entry.bytesInRes, icon.data.size()) << what;
        const DecodedPng png = decodePng(icon.data);
        EXPECT_EQ(png.width, sizes[i]) << what;
        EXPECT_EQ(png.height, sizes[i]) << what;
        EXPECT_EQ(png.bitDepth, 8) << what;
        EXPECT_EQ(png.colorType, 6) << what << " (8-bit RGBA is colour type 6)";
    }
}

TEST_F(WindowsResources, The32PixelIconIsTheDefaultWindowIcon) {
    const DecodedPng png = decodePng(find(resource_type::kIcon, 1).data);
    ASSERT_EQ(png.rgba.size(), defaultWindowIconRgba.size());
    // The top-left pixel first, then every other byte.
    EXPECT_TRUE(std::equal(png.rgba.begin(), png.rgba.begin() + 4, defaultWindowIconRgba.begin()));
    EXPECT_TRUE(std::equal(png.rgba.begin(), png.rgba.end(), defaultWindowIconRgba.begin()));
}

// Just enough XML for the manifest: elements with their attributes and nesting depth. Text
// other than white space, comments, processing instructions and DOCTYPEs are errors here.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    int depth = 0;
};

std::vector<XmlElement> parseXmlElements(const std::string& xml) {
    std::vector<XmlElement> elements;
    int depth = 0;
    std::size_t i = 0;
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("manifest XML: " + what + " at offset " + std::to_string(i));
    };
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '_' ||
               c == '-' || c == '.';
    };
    const auto skipSpace = [&] {
        while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i])) != 0) {
            ++i;
        }
    };
    const auto readName = [&] {
        const std::size_t start = i;
        while (i < xml.size() && isNameChar(xml[i])) {
            ++i;
        }
        if (i == start) {
            fail("expected a name");
        }
        return xml.substr(start, i - start);
    };
    while (true) {
        skipSpace();
        if (i == xml.size()) {
            break;
        }
        if (xml[i] != '<') {
            fail("text content");
        }
        if (xml.compare(i, 2, "<?") == 0) {
            if (!elements.empty()) {
                fail("processing instruction after the root element");
            }
            const std::size_t end = xml.find("?>", i);
            if (end == std::string::npos) {
                fail("unterminated processing instruction");
            }
            i = end + 2;
        } else if (xml.compare(i, 2, "<!") == 0) {
            fail("comment, CDATA or DOCTYPE");
        } else if (xml.compare(i, 2, "</") == 0) {
            i += 2;
            readName();
            skipSpace();
            if (i == xml.size() || xml[i] != '>') {
                fail("malformed end tag");
            }
            ++i;
            if (--depth < 0) {
                fail("end tag without a start tag");
            }
        } else {
            ++i;
            XmlElement element{readName(), {}, depth};
            for (;;) {
                skipSpace();
                if (xml.compare(i, 2, "/>") == 0) {
                    i += 2;
                    break;
                }
                if (i < xml.size() && xml[i] == '>') {
                    ++i;
                    ++depth;
                    break;
                }
                const std::string attribute = readName();
                skipSpace();
                if (i == xml.size() || xml[i] != '=') {
                    fail("attribute without a value");
                }
                ++i;
                skipSpace();
                if (i == xml.size() || (xml[i] != '"' && xml[i] != '\'')) {
                    fail("unquoted attribute value");
                }
                const std::size_t end = xml.find(xml[i], i + 1);
                if (end == std::string::npos) {
                    fail("unterminated attribute value");
                }
                if (!element.attributes.emplace(attribute, xml.substr(i + 1, end - i - 1)).second) {
                    fail("repeated attribute " + attribute);
                }
                i = end + 1;
            }
            if (element.depth == 0 && !elements.empty()) {
                fail("second root element");
            }
            elements.push_back(std::move(element));
        }
    }
    if (depth != 0) {
        fail("unclosed element");
    }
    return elements;
}

TEST_F(WindowsResources, ManifestAsksOnlyForCommonControls6) {
    const std::vector<std::uint8_t>& bytes = find(resource_type::kManifest, 1).data;
    const std::vector<XmlElement> elements = parseXmlElements({bytes.begin(), bytes.end()});

    // Exactly one chain of elements: no DPI awareness, no requested execution level, nothing else.
    const std::vector<std::pair<std::string, int>> expectedTree = {
        {"assembly", 0}, {"dependency", 1}, {"dependentAssembly", 2}, {"assemblyIdentity", 3}};
    std::vector<std::pair<std::string, int>> tree;
    for (const XmlElement& element : elements) {
        tree.emplace_back(element.name, element.depth);
    }
    ASSERT_EQ(tree, expectedTree);

    EXPECT_EQ(elements[0].attributes,
              (std::map<std::string, std::string>{{"xmlns", "urn:schemas-microsoft-com:asm.v1"},
                                                  {"manifestVersion", "1.0"}}));
    EXPECT_TRUE(elements[1].attributes.empty());
    EXPECT_TRUE(elements[2].attributes.empty());
    EXPECT_EQ(elements[3].attributes,
              (std::map<std::string, std::string>{{"type", "win32"},
                                                  {"name", "Microsoft.Windows.Common-Controls"},
                                                  {"version", "6.0.0.0"},
                                                  {"processorArchitecture", "*"},
                                                  {"publicKeyToken", "6595b64144ccf1df"},
                                                  {"language", "*"}}));
}

TEST(ManifestXmlReader, RejectsWhatTheManifestCheckMustNotOverlook) {
    const char* rejected[] = {
        "<a><b>text</b></a>",      // text content
        "<a><!-- hidden --></a>",  // comments could hide nothing, but are not expected
        "<a><b></a>",              // unclosed element
        "<a/><b/>",                // two roots
        "<a x='1' x='2'/>",        // repeated attribute
        "<a x=1/>",                // unquoted attribute
    };
    for (const char* xml : rejected) {
        EXPECT_THROW(parseXmlElements(xml), std::runtime_error) << xml;
    }
    const auto elements = parseXmlElements("<?xml version='1.0'?>\n<a x=\"1\"><b/><c></c></a>\n");
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].attributes.at("x"), "1");
    EXPECT_EQ(elements[2].depth, 1);
}

}  // namespace
}  // namespace quorvane::test
