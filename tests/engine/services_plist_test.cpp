// Property-list dictionaries of texts: XML and binary read the same, bad files are errors.
#include <plist/plist.h>

#include <map>
#include <string>

#include "engine/file_utils.h"
#include "services_test_support.h"

namespace {

using services_test::TempFolder;
using services_test::writeFile;
using Texts = std::map<std::string, std::string>;

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The binary form of a dictionary of texts plus one integer entry, made by libplist itself.
std::string binaryPlist(const Texts& texts) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : texts)
        plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
    plist_dict_set_item(dict, "aNumber", plist_new_uint(7));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    return result;
}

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
    ASSERT_TRUE(texts.has_value()) << error;
    EXPECT_EQ(*texts, GetParam().expected);
}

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

TEST(PropertyListFile, MissingFileIsAnError) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(engine::plist::readStringDictionary((folder / "absent.plist").string(), &error));
    EXPECT_NE(error.find("absent.plist"), std::string::npos) << error;
}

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
