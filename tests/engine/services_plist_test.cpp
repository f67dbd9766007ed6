// Property-list dictionaries of texts: XML and binary read the same, bad files are errors.
#include <plist/plist.h>

#include <map>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "services_test_support.h"

namespace {

using services_test::TempFolder;
using services_test::writeFile;
using Texts = std::map<std::string, std::string>;

// Adds the header and closing tag around the body as it stands. Nothing is escaped, so callers
// write entities themselves, as in "&amp;".
std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The binary form of a dictionary of texts plus one integer entry, made by libplist itself.
std::string binaryPlist(const Texts& texts) {
    // The dictionary takes ownership of every value set in it, so the single plist_free(dict)
    // below releases them all.
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : texts)
        plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
    // A non-text entry that readers have to skip: the tables the tests expect do not contain it.
    plist_dict_set_item(dict, "aNumber", plist_new_uint(7));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // Copied with an explicit length because binary data contains zero bytes. The copy is made
    // before the buffer goes back to libplist, which allocated it.
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    return result;
}

// File content as raw bytes and the table it should give. The NUL cases further down reuse the
// type and leave `expected` empty, as their test does not read it.
struct DictionaryCase {
    const char* name;
    std::string content;
    Texts expected;
};

class ReadsDictionaryOfTexts : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(ReadsDictionaryOfTexts, EveryStringEntryAndNothingElse) {
    TempFolder folder;
    const auto file = folder / "table.plist";
    writeFile(file, GetParam().content);
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    // Stops the test here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(texts.has_value()) << error;
    EXPECT_EQ(*texts, GetParam().expected);
}

// An empty dictionary is a valid empty table, and an empty text is kept as an entry, whereas
// numbers, booleans and nested dictionaries are left out without an error.
INSTANTIATE_TEST_SUITE_P(
    Plists, ReadsDictionaryOfTexts,
    ::testing::Values(
        DictionaryCase{"Xml",
                       xmlPlist("<dict><key>lblYes</key><string>Sí</string>"
                                "<key>lblNo</key><string>No</string>"
                                "<key>lblInfo</key><string>¿Salir &amp; volver?</string></dict>"),
                       {{"lblYes", "Sí"}, {"lblNo", "No"}, {"lblInfo", "¿Salir & volver?"}}},
        DictionaryCase{
            "XmlSkipsEntriesThatAreNotTexts",
            xmlPlist("<dict><key>a</key><string>A</string><key>n</key><integer>3</integer>"
                     "<key>t</key><true/><key>d</key><dict/></dict>"),
            {{"a", "A"}}},
        DictionaryCase{"XmlEmptyDictionary", xmlPlist("<dict/>"), {}},
        DictionaryCase{
            "XmlEmptyText", xmlPlist("<dict><key>e</key><string></string></dict>"), {{"e", ""}}},
        DictionaryCase{"Binary",
                       binaryPlist({{"lblEasy", "Fácil"}, {"lblHard", "Difícil"}}),
                       {{"lblEasy", "Fácil"}, {"lblHard", "Difícil"}}}),
    services_test::CaseName());

// Damaged or unsuitable content and a word the error must contain, which tells the kinds of
// failure apart.
struct BadCase {
    const char* name;
    std::string content;
    const char* errorMentions;
};

class RejectsBadPropertyList : public ::testing::TestWithParam<BadCase> {};

TEST_P(RejectsBadPropertyList, WithAnErrorNotACrash) {
    TempFolder folder;
    const auto file = folder / "bad.plist";
    writeFile(file, GetParam().content);
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    EXPECT_FALSE(texts.has_value());
    EXPECT_NE(error.find(GetParam().errorMentions), std::string::npos) << error;
}

// In TruncatedXml the 200 characters kept are 164 of header, 32 of body and the first 4 of the
// ending, so the closing tag is cut as well. TopLevelArray is a well-formed property list whose
// top object has the wrong type, hence its different message.
INSTANTIATE_TEST_SUITE_P(
    Plists, RejectsBadPropertyList,
    ::testing::Values(
        BadCase{"TruncatedXml", xmlPlist("<dict><key>a</key><string>A</str").substr(0, 200),
                "not a valid"},
        BadCase{"UnclosedDictionary", xmlPlist("<dict><key>a</key><string>A</string>"),
                "not a valid"},
        BadCase{"NotAPropertyList", "lblYes = Sí;\nthis is not a plist at all", "not a valid"},
        BadCase{"EmptyFile", "", "empty"},
        BadCase{"TopLevelArray", xmlPlist("<array><string>a</string></array>"), "dictionary"},
        BadCase{"BinaryHeaderOnly", "bplist00", "not a valid"}),
    services_test::CaseName());

// A binary property list made byte by byte, for damage libplist itself would never write: the
// objects in order (the first is the top one), one-byte offsets and object references.
std::string handMadeBinary(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        // Each offset is the object's position from the start of the file. The first is 8, just
        // after the header; a three-byte dictionary there puts the next object at 11. With one
        // byte per offset, the objects must all start below 256.
        offsets += static_cast<char>(bytes.size());
        bytes += object;
    }
    const std::size_t table = bytes.size();
    bytes += offsets;
    // The trailer's counts are eight-byte big-endian numbers, so setting the last byte of each is
    // enough for values below 256: byte 15 for the number of objects and byte 31 for where the
    // offset table starts. The index of the top object stays zero, which makes the first object
    // the top one.
    std::string trailer(32, '\0');
    trailer[6] = 1;  // offset width
    trailer[7] = 1;  // reference width
    trailer[15] = static_cast<char>(objects.size());
    trailer[31] = static_cast<char>(table);
    return bytes + trailer;
}

// An ASCII text object (marker 0x5_), its count in the marker or, from 15 on, after it.
std::string asciiObject(const std::string& text) {
    // "x" becomes 0x51 and the letter. The 26 characters of "a text longer than fifteen" need the
    // long form: 0x5f, then 0x10 announcing a one-byte integer, then 0x1a. This holds for texts of
    // up to 255 characters.
    if (text.size() < 15) return static_cast<char>(0x50 + text.size()) + text;
    return std::string("\x5f\x10") + static_cast<char>(text.size()) + text;
}

// A UTF-16 text object (marker 0x6_), big-endian units.
std::string utf16Object(const std::u16string& text) {
    // The count is in 16-bit units, not bytes: three units give the marker 0x63 followed by six
    // bytes.
    std::string object = text.size() < 15
                             ? std::string(1, static_cast<char>(0x60 + text.size()))
                             : std::string("\x6f\x10") + static_cast<char>(text.size());
    for (const char16_t unit : text) {
        // High byte first, so U+00F1 is written as 00 f1.
        object += static_cast<char>(unit >> 8);
        object += static_cast<char>(unit & 0xff);
    }
    return object;
}

// A dictionary of one entry: objects 1 (the key) and 2 (the value).
const std::string kOneEntryDictionary = "\xd1\x01\x02";

// Shows that the hand-made format is accepted when its texts are sound, so the refusals below are
// due to the NUL and not to the builder. It covers a UTF-16 key, which comes back as UTF-8, and a
// value in the long count form.
TEST(PropertyListFile, AHandMadeBinaryDictionaryIsRead) {
    TempFolder folder;
    const auto file = folder / "table.plist";
    writeFile(file, handMadeBinary({kOneEntryDictionary, utf16Object(u"lbl\u00f1"),
                                    asciiObject("a text longer than fifteen")}));
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    ASSERT_TRUE(texts.has_value()) << error;
    EXPECT_EQ(*texts, (Texts{{"lbl\xc3\xb1", "a text longer than fifteen"}}));
}

// libplist aborts the program on a dictionary key with a NUL in it, and cuts other texts at a NUL:
// such a file is refused with an error instead.
class RefusesTextsWithNul : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(RefusesTextsWithNul, WithAnErrorNotAnAbort) {
    TempFolder folder;
    const auto file = folder / "damaged.plist";
    writeFile(file, GetParam().content);
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    EXPECT_FALSE(texts.has_value());
    EXPECT_NE(error.find("damaged.plist' is not a valid property list"), std::string::npos)
        << error;
    // Asking for "NUL" as well as the general message makes sure the file was refused for this
    // reason and not for some other damage.
    EXPECT_NE(error.find("NUL"), std::string::npos) << error;
}

// The texts are built with explicit lengths because a plain literal would end at its first NUL.
// The 17 units of LongUtf16Key put the NUL last and force the long count form; the 45 in the XML
// case is the full length of the body with its NUL.
INSTANTIATE_TEST_SUITE_P(
    Plists, RefusesTextsWithNul,
    ::testing::Values(
        DictionaryCase{"Utf16Key",
                       handMadeBinary({kOneEntryDictionary, utf16Object(std::u16string(u"a\0b", 3)),
                                       asciiObject("x")}),
                       {}},
        DictionaryCase{"LongUtf16Key",
                       handMadeBinary({kOneEntryDictionary,
                                       utf16Object(std::u16string(u"0123456789abcdef\0", 17)),
                                       asciiObject("x")}),
                       {}},
        DictionaryCase{"AsciiKey",
                       handMadeBinary({kOneEntryDictionary, asciiObject(std::string("a\0b", 3)),
                                       asciiObject("x")}),
                       {}},
        DictionaryCase{"Utf16Value",
                       handMadeBinary({kOneEntryDictionary, asciiObject("a"),
                                       utf16Object(std::u16string(u"x\0", 2))}),
                       {}},
        DictionaryCase{"AsciiValue",
                       handMadeBinary({kOneEntryDictionary, asciiObject("a"),
                                       asciiObject(std::string("\0", 1))}),
                       {}},
        DictionaryCase{"XmlWithANulByte",
                       xmlPlist(std::string("<dict><key>a\0b</key><string>x</string></dict>", 45)),
                       {}}),
    services_test::CaseName());

TEST(PropertyListFile, MissingFileIsAnError) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(engine::plist::readStringDictionary((folder / "absent.plist").string(), &error));
    EXPECT_NE(error.find("absent.plist"), std::string::npos) << error;
}

// Cuts the file at every length from 0 to one byte short of the whole. A cut may be refused or, if
// accepted, must give the full table; a partly filled one is the failure looked for.
TEST(PropertyListFile, EveryTruncationOfABinaryPlistIsAnErrorOrTheWholeTable) {
    TempFolder folder;
    const Texts table{
        {"lblYes", "Sí"}, {"lblNo", "No"}, {"lblMpExitInfo", "¿Abandonar la partida?"}};
    const std::string whole = binaryPlist(table);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto file = folder / "cut.plist";
        writeFile(file, whole.substr(0, length));
        std::string error;
        const auto texts = engine::plist::readStringDictionary(file.string(), &error);
        if (texts.has_value()) {
            EXPECT_EQ(*texts, table) << "cut at " << length;
        }
    }
}

// Some cuts are harmless here: dropping just the final newline leaves a complete document, so a
// successful read is allowed as long as no entry is missing or shortened.
TEST(PropertyListFile, EveryTruncationOfAnXmlPlistIsAnErrorOrTheWholeTable) {
    TempFolder folder;
    const Texts table{{"lblYes", "Sí"}, {"lblNo", "No"}};
    const std::string whole = xmlPlist(
        "<dict><key>lblYes</key><string>Sí</string>"
        "<key>lblNo</key><string>No</string></dict>");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto file = folder / "cut.plist";
        writeFile(file, whole.substr(0, length));
        std::string error;
        const auto texts = engine::plist::readStringDictionary(file.string(), &error);
        if (texts.has_value()) {
            EXPECT_EQ(*texts, table) << "cut at " << length;
        }
    }
}

}  // namespace
