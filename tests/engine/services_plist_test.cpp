// Property lists: the XML form read into a tree and as a dictionary of texts, every malformed or
// unsupported file an error that names the line, the binary form refused with a clear word.
#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine/property_list.h"
#include "services_test_support.h"

namespace {

using services_test::TempFolder;
using services_test::writeFile;
using Texts = std::map<std::string, std::string>;
using Kind = engine::plist::Value::Kind;

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The binary form of a dictionary of texts plus one integer entry, made by libplist.
std::string binaryPlist(const Texts& texts) {
    // The dictionary takes ownership of each value set into it, so the single plist_free below
    // releases them all.
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : texts)
        plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
    // An entry that is not a text, so the file does not consist of strings alone.
    plist_dict_set_item(dict, "aNumber", plist_new_uint(7));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    // Binary property lists contain zero bytes, so the copy needs the length; building from the
    // pointer alone would stop at the first zero.
    std::string result(bytes, length);
    // The buffer was allocated by libplist and is given back through its own function, after the
    // copy was made.
    plist_to_bin_free(bytes);
    plist_free(dict);
    return result;
}

// One file content and the exact table it must give. Since the comparison is between whole maps,
// an entry too many fails as surely as a missing one, while the order of entries plays no part.
struct DictionaryCase {
    const char* name;
    std::string content;
    Texts expected;
};

class ReadsDictionaryOfTexts : public ::testing::TestWithParam<DictionaryCase> {};

// Goes through a real file, so opening and reading are covered along with parsing.
TEST_P(ReadsDictionaryOfTexts, EveryStringEntryAndNothingElse) {
    TempFolder folder;
    const auto file = folder / "table.plist";
    writeFile(file, GetParam().content);
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    // Must stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(texts.has_value()) << error;
    EXPECT_EQ(*texts, GetParam().expected);
}

// Expected values are written as bytes where the result is easy to misjudge. &#241; and &#xF1;
// name the same character in decimal and hex, so both give c3 b1, and &#x1F600; gives the four
// bytes f0 9f 98 80. In the CDATA case the text is joined from three pieces, "1", "2" and
// "<b>&amp;"; the comment between them vanishes, and the entity stays undecoded because CDATA is
// literal. For line ends, "\r\n" becomes one newline and a lone "\r" becomes one too, so
// "1\r\n2\r3" reads as three lines.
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
                     "<key>t</key><true/><key>d</key><dict/><key>l</key><array><string>x</string>"
                     "</array></dict>"),
            {{"a", "A"}}},
        DictionaryCase{"XmlEmptyDictionary", xmlPlist("<dict/>"), {}},
        DictionaryCase{"XmlEmptyTexts",
                       xmlPlist("<dict><key>e</key><string></string><key>f</key><string/>"
                                "<key/><string>no name</string></dict>"),
                       {{"e", ""}, {"f", ""}, {"", "no name"}}},
        DictionaryCase{"WithoutDeclarationOrDoctype",
                       "<plist version=\"1.0\"><dict><key>a</key><string>A</string></dict></plist>",
                       {{"a", "A"}}},
        DictionaryCase{"ByteOrderMark",
                       "\xef\xbb\xbf" + xmlPlist("<dict><key>a</key><string>A</string></dict>"),
                       {{"a", "A"}}},
        DictionaryCase{"EntitiesAndCharacterReferences",
                       xmlPlist("<dict><key>&lt;k&gt;</key><string>&quot;&apos;&#241;&#xF1;"
                                "&#x1F600;</string></dict>"),
                       {{"<k>", "\"'\xc3\xb1\xc3\xb1\xf0\x9f\x98\x80"}}},
        DictionaryCase{"CdataAndComments",
                       xmlPlist("<!-- texts --><dict><!-- one --><key>a</key><!-- x -->"
                                "<string>1<!-- gone -->2<![CDATA[<b>&amp;]]></string></dict>"),
                       {{"a", "12<b>&amp;"}}},
        DictionaryCase{"SpacesInsideTextsAreKept",
                       xmlPlist("<dict>\n  <key> k </key>\n  <string>  two\n lines </string>\n"
                                "</dict>"),
                       {{" k ", "  two\n lines "}}},
        DictionaryCase{"LineEndsBecomeNewlines",
                       xmlPlist("<dict><key>a</key><string>1\r\n2\r3</string></dict>"),
                       {{"a", "1\n2\n3"}}},
        DictionaryCase{"ProcessingInstructionsAndClosingTagSpace",
                       "<?xml version='1.0'?><?style sheet?><plist><dict ><key>a</key >"
                       "<string>A</string\n></dict></plist><!-- end -->\n",
                       {{"a", "A"}}}),
    services_test::CaseName());

// A file that must be refused, with the part of the message that matters. Cases are kept to one
// mistake where possible, so the expected words show which check caught it.
struct BadCase {
    const char* name;
    // A std::string rather than a char pointer, because content may include a zero byte: the
    // "NulByte" case passes a literal with its length, 45, so the text is not cut at the zero.
    // That count has to follow any change to the literal.
    std::string content;
    const char* errorMentions;
};

class RejectsBadPropertyList : public ::testing::TestWithParam<BadCase> {};

// Three things are required together: no table, the expected reason, and the file's name in the
// message, so that a user can tell which file is at fault.
TEST_P(RejectsBadPropertyList, WithAnErrorNotACrash) {
    TempFolder folder;
    const auto file = folder / "bad.plist";
    writeFile(file, GetParam().content);
    // Starts empty, so whatever is found in it below was written by this call.
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file.string(), &error);
    EXPECT_FALSE(texts.has_value());
    EXPECT_NE(error.find(GetParam().errorMentions), std::string::npos) << error;
    EXPECT_NE(error.find("bad.plist"), std::string::npos) << error;
}

// Each case says what the error names: the line (counted from 1) and what was wrong there.
INSTANTIATE_TEST_SUITE_P(
    Plists, RejectsBadPropertyList,
    ::testing::Values(
        BadCase{"TruncatedXml", xmlPlist("<dict><key>a</key><string>A</str").substr(0, 200),
                "line 4: </str> where </string> was expected"},
        BadCase{"UnclosedDictionary", xmlPlist("<dict><key>a</key><string>A</string>"),
                "line 5: </plist> where </dict> was expected"},
        BadCase{"EndsInsideAText", "<plist><dict><key>a</key><string>A", "is not closed"},
        BadCase{"NotAPropertyList", "lblYes = Sí;\nthis is not a plist at all", "not a valid"},
        BadCase{"EmptyFile", "", "empty"},
        BadCase{"TopLevelArray", xmlPlist("<array><string>a</string></array>"), "dictionary"},
        BadCase{"OtherTopElement", "<dict><key>a</key><string>A</string></dict>",
                "top element is <dict>, expected <plist>"},
        BadCase{"EmptyPlist", "<plist></plist>", "<plist> holds no value"},
        BadCase{"TwoValues", "<plist><dict/><dict/></plist>", "more than one value"},
        BadCase{"TextAfterTheEnd", "<plist><dict/></plist>junk", "text after </plist>"},
        BadCase{"UnknownElement", "<plist><dict><key>a</key><str>A</str></dict></plist>",
                "unknown element <str>"},
        BadCase{"KeyWithoutValue", "<plist><dict><key>a</key></dict></plist>",
                "key 'a' has no value"},
        BadCase{"TwoKeysInARow",
                "<plist><dict><key>a</key><key>b</key><string>B</string></dict></plist>",
                "key 'a' has no value"},
        BadCase{"ValueWithoutKey", "<plist><dict><string>A</string></dict></plist>",
                "<string> inside <dict> where a <key> was expected"},
        BadCase{"DuplicateKey",
                "<plist><dict><key>a</key><string>1</string>\n<key>a</key><string>2</string>"
                "</dict></plist>",
                "line 2: key 'a' appears twice"},
        BadCase{"KeyOutsideADictionary", "<plist><array><key>a</key></array></plist>",
                "<key> outside a <dict>"},
        BadCase{"TextBetweenEntries",
                "<plist><dict>loose<key>a</key><string>A</string></dict>"
                "</plist>",
                "text inside <dict>"},
        BadCase{"ElementInsideAText",
                "<plist><dict><key>a</key><string>x<b/></string></dict>"
                "</plist>",
                "<string> holds an element"},
        BadCase{"UnknownEntity", "<plist><dict><key>a</key><string>&nbsp;</string></dict></plist>",
                "unknown entity &nbsp;"},
        BadCase{"BareAmpersand",
                "<plist><dict><key>a</key><string>fish & chips</string></dict></plist>",
                "'&' that starts no entity"},
        BadCase{"NulCharacterReference",
                "<plist><dict><key>a&#0;b</key><string>x</string></dict></plist>",
                "not an XML character"},
        BadCase{"SurrogateCharacterReference",
                "<plist><dict><key>a</key><string>&#xD800;</string></dict></plist>",
                "not an XML character"},
        BadCase{"HugeCharacterReference",
                "<plist><dict><key>a</key><string>&#99999999;</string></dict></plist>",
                "character reference"},
        BadCase{"NotUtf8", "<plist><dict><key>a</key><string>caf\xe9</string></dict></plist>",
                "not UTF-8"},
        BadCase{"OverlongUtf8", "<plist><dict><key>a</key><string>\xc0\xaf</string></dict></plist>",
                "not an XML character"},
        BadCase{"ControlCharacter", "<plist><dict><key>a</key><string>\x01</string></dict></plist>",
                "control character (0x01)"},
        BadCase{"NulByte",
                xmlPlist(std::string("<dict><key>a\0b</key><string>x</string></dict>", 45)),
                "holds a NUL byte"},
        BadCase{"OtherEncoding",
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><dict/></plist>",
                "encoding 'ISO-8859-1' is not read, only UTF-8"},
        BadCase{"DeclarationNotAtTheStart", "\n<?xml version=\"1.0\"?><plist><dict/></plist>",
                "XML declaration that is not at the start"},
        BadCase{"InternalDtdSubset",
                "<!DOCTYPE plist [<!ENTITY boom \"boom\">]><plist><dict/></plist>",
                "internal subset"},
        BadCase{"UnclosedComment", "<plist><dict/><!-- no end</plist>", "comment is not closed"},
        BadCase{"DoubleHyphenInComment", "<plist><!-- a -- b --><dict/></plist>",
                "'--' inside a comment"},
        BadCase{"UnquotedAttribute", "<plist version=1.0><dict/></plist>", "without quotes"},
        BadCase{"DuplicateAttribute", "<plist a='1' a='2'><dict/></plist>", "attribute 'a' twice"},
        BadCase{"IntegerWithLetters",
                "<plist><dict><key>n</key><integer>12a</integer></dict>"
                "</plist>",
                "<integer> '12a' is not a whole number"},
        BadCase{"IntegerBeyond64Bits",
                "<plist><dict><key>n</key><integer>9223372036854775808</integer></dict></plist>",
                "within 64 bits"},
        BadCase{"EmptyInteger", "<plist><dict><key>n</key><integer/></dict></plist>",
                "<integer> '' is not a whole number"},
        BadCase{"RealThatIsNot", "<plist><dict><key>r</key><real>1.2.3</real></dict></plist>",
                "<real> '1.2.3' is not a number"},
        BadCase{"RealBeyondDouble", "<plist><dict><key>r</key><real>1e999</real></dict></plist>",
                "<real> '1e999' is not a number"},
        BadCase{"TrueWithText", "<plist><dict><key>t</key><true>yes</true></dict></plist>",
                "<true> holds text"},
        BadCase{"BadDate", "<plist><dict><key>d</key><date>yesterday</date></dict></plist>",
                "YYYY-MM-DDTHH:MM:SSZ"},
        BadCase{"BadBase64", "<plist><dict><key>b</key><data>ab$=</data></dict></plist>",
                "<data> is not base64"},
        BadCase{"Base64WithoutPadding", "<plist><dict><key>b</key><data>abc</data></dict></plist>",
                "<data> is not base64"},
        BadCase{"CdataInADictionary", "<plist><dict><![CDATA[x]]></dict></plist>",
                "CDATA section inside <dict>"},
        BadCase{"BinaryHeaderOnly", "bplist00", "binary form"},
        BadCase{"BinaryFromTheLibrary", binaryPlist({{"lblYes", "Sí"}}),
                "it is in the binary form, and only XML property lists are read"}),
    services_test::CaseName());

// Nesting as deep as allowed is read; one level more is an error, not a deep recursion.
TEST(PropertyListTree, NestingIsBounded) {
    // Depth counts the arrays alone, not the enclosing <plist>: nested(2) is
    // <plist><array><array></array></array></plist>.
    auto nested = [](int depth) {
        std::string body;
        for (int i = 0; i < depth; ++i) body += "<array>";
        for (int i = 0; i < depth; ++i) body += "</array>";
        return "<plist>" + body + "</plist>";
    };
    // Takes the limit from the header, while the message checked below spells out 128. Changing
    // the limit means changing that text too.
    EXPECT_TRUE(engine::plist::parseXml(nested(engine::plist::kMaxDepth)).root.has_value());
    const auto tooDeep = engine::plist::parseXml(nested(engine::plist::kMaxDepth + 1));
    EXPECT_FALSE(tooDeep.root.has_value());
    EXPECT_NE(tooDeep.error.find("deeper than 128"), std::string::npos) << tooDeep.error;
    // Far past the limit, so a parser that recursed through every level before checking the depth
    // would risk exhausting the stack here. It has to give up on the way down.
    const auto farTooDeep = engine::plist::parseXml(nested(100000));
    EXPECT_FALSE(farTooDeep.root.has_value());
}

// A single document carries every kind, with the less usual spellings of each: spaces around an
// integer, a plus sign, a real without a leading digit, an infinity, a false written with two
// tags, base64 spread over lines. The checks below then go through tree lookup and the typed
// helpers.
TEST(PropertyListTree, EveryKindOfValueIsRead) {
    const auto parsed = engine::plist::parseXml(
        xmlPlist("<dict><key>s</key><string>text</string><key>i</key><integer> -42 </integer>"
                 "<key>big</key><integer>+9223372036854775807</integer>"
                 "<key>r</key><real>-2.5e1</real><key>whole</key><real>7</real>"
                 "<key>half</key><real>.5</real><key>inf</key><real>-infinity</real>"
                 "<key>t</key><true/><key>f</key><false></false>"
                 "<key>d</key><date>2024-02-29T12:30:00Z</date>"
                 "<key>b</key><data>\n  SGVs\n  bG8=\n</data><key>e</key><data/>"
                 "<key>a</key><array><integer>1</integer><dict/><array/></array></dict>"));
    ASSERT_TRUE(parsed.root.has_value()) << parsed.error;
    // Refers into parsed, which must stay alive for the rest of the test.
    const engine::plist::Value& root = *parsed.root;
    ASSERT_EQ(root.kind, Kind::Dictionary);
    // Entries are compared as a sequence, not a set. The keys are not in alphabetical order, so
    // sorted storage would fail here.
    std::vector<std::string> keys;
    for (const auto& entry : root.entries) keys.push_back(entry.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"s", "i", "big", "r", "whole", "half", "inf", "t",
                                              "f", "d", "b", "e", "a"}));
    EXPECT_EQ(engine::plist::stringEntry(root, "s"), "text");
    // The spaces around -42 in the document are dropped before the number is read.
    EXPECT_EQ(root.find("i")->integer, -42);
    // The top of the signed 64-bit range, written with a plus sign; one more is refused, as the
    // "IntegerBeyond64Bits" case shows.
    EXPECT_EQ(root.find("big")->integer, INT64_MAX);
    // -25 and 0.5 have exact binary forms, so comparing with == is sound here.
    EXPECT_EQ(root.find("r")->real, -25.0);
    EXPECT_EQ(root.find("half")->real, 0.5);
    EXPECT_EQ(root.find("inf")->real, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine::plist::wholeNumberEntry(root, "i"), -42);
    // A real counts as a whole number when it has no fraction, so 7 written as <real> gives 7. One
    // half and infinity have no whole value, and a text is not converted; each of these gives
    // nullopt.
    EXPECT_EQ(engine::plist::wholeNumberEntry(root, "whole"), 7);
    EXPECT_EQ(engine::plist::wholeNumberEntry(root, "half"), std::nullopt);
    EXPECT_EQ(engine::plist::wholeNumberEntry(root, "inf"), std::nullopt);
    EXPECT_EQ(engine::plist::wholeNumberEntry(root, "s"), std::nullopt);
    // No conversion in the other direction either: an integer is not offered as text.
    EXPECT_EQ(engine::plist::stringEntry(root, "i"), std::nullopt);
    EXPECT_TRUE(root.find("t")->boolean);
    // The kind is checked before the flag, because a false flag alone could also belong to a value
    // that is not a Boolean.
    EXPECT_EQ(root.find("f")->kind, Kind::Boolean);
    EXPECT_FALSE(root.find("f")->boolean);
    EXPECT_EQ(root.find("d")->kind, Kind::Date);
    // A date is kept as the text in the file, not turned into a time.
    EXPECT_EQ(root.find("d")->text, "2024-02-29T12:30:00Z");
    // Line breaks and indentation inside <data> are skipped: SGVs decodes to "Hel" and bG8= to
    // "lo".
    EXPECT_EQ(root.find("b")->text, "Hello");
    // An empty <data/> still gives a value of kind Data with no bytes, which differs from an
    // absent entry.
    EXPECT_EQ(root.find("e")->kind, Kind::Data);
    EXPECT_EQ(root.find("e")->text, "");
    const engine::plist::Value& array = *root.find("a");
    // Stops the test if the size is wrong, as the lines below index the items directly.
    ASSERT_EQ(array.items.size(), 3u);
    EXPECT_EQ(array.items[0].integer, 1);
    EXPECT_EQ(array.items[1].kind, Kind::Dictionary);
    EXPECT_EQ(array.items[2].kind, Kind::Array);
    // An absent key gives a null pointer. So does a lookup on a value that is not a dictionary, as
    // the next line checks with the array.
    EXPECT_EQ(root.find("absent"), nullptr);
    EXPECT_EQ(array.find("s"), nullptr);
}

TEST(PropertyListFile, MissingFileIsAnError) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(engine::plist::readStringDictionary((folder / "absent.plist").string(), &error));
    // Only the name is looked for, which leaves the wording of the message free.
    EXPECT_NE(error.find("absent.plist"), std::string::npos) << error;
}

// A file larger than any property list the engine reads is refused from its size (the one here is
// sparse, taking no room on disk); a folder or an empty file is refused with its own words.
TEST(PropertyListFile, AFileOverTheMostOrNotAFileIsAnError) {
    TempFolder folder;
    const auto huge = folder / "huge.plist";
    writeFile(huge, "");
    // 64 << 20 is 67108864 bytes, or 64 MiB, and the extra byte makes 67108865. The file is
    // created empty first, since resize_file needs an existing file to extend.
    std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    std::string error;
    EXPECT_FALSE(engine::plist::readStringDictionary(huge.string(), &error));
    // Compared in full, unlike the substring checks elsewhere. The same string then serves the two
    // calls below, so each has to replace the earlier message rather than add to it.
    EXPECT_EQ(error, "'" + huge.string() + "' is too large for a property list");

    // The folder's name ends in .plist as well, so the refusal must come from what it is, not from
    // its extension.
    std::filesystem::create_directories(folder / "folder.plist");
    EXPECT_FALSE(engine::plist::readStringDictionary((folder / "folder.plist").string(), &error));
    EXPECT_EQ(error, "cannot open '" + (folder / "folder.plist").string() + "'");

    writeFile(folder / "empty.plist", "");
    EXPECT_FALSE(engine::plist::readStringDictionary((folder / "empty.plist").string(), &error));
    EXPECT_EQ(error,
              "'" + (folder / "empty.plist").string() + "' is empty, expected a property list");
}

TEST(PropertyListFile, EveryTruncationOfABinaryPlistIsAnError) {
    TempFolder folder;
    const std::string whole = binaryPlist({{"lblYes", "Sí"}, {"lblNo", "No"}});
    // Includes the full length: even an uncut binary file must be refused, so no length is an
    // exception. Length 0 is an empty file, and the first few lengths cut the "bplist00" header
    // itself.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        // One name is reused for all the cuts, so each write has to replace the previous content
        // completely.
        const auto file = folder / "cut.plist";
        writeFile(file, whole.substr(0, length));
        std::string error;
        EXPECT_FALSE(engine::plist::readStringDictionary(file.string(), &error))
            << "cut at " << length;
        // Just the presence of a message is required, because the reason differs with the cut: an
        // empty file, a broken header or a recognised binary form.
        EXPECT_FALSE(error.empty()) << "cut at " << length;
    }
}

TEST(PropertyListFile, EveryTruncationOfAnXmlPlistIsAnErrorOrTheWholeTable) {
    TempFolder folder;
    const Texts table{{"lblYes", "Sí"}, {"lblNo", "No"}};
    const std::string whole = xmlPlist(
        "<dict><key>lblYes</key><string>Sí</string>"
        "<key>lblNo</key><string>No</string></dict>");
    // Stops before the full length, so each round drops at least one byte. Some cuts fall inside a
    // tag, and one falls between the two bytes of "í", leaving invalid UTF-8.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const auto file = folder / "cut.plist";
        writeFile(file, whole.substr(0, length));
        std::string error;
        const auto texts = engine::plist::readStringDictionary(file.string(), &error);
        // Losing just the newline after </plist> leaves a complete document, so success is
        // allowed, but then the table must be whole. A cut after the first entry must never come
        // back as a table with lblYes alone.
        if (texts.has_value()) {
            EXPECT_EQ(*texts, table) << "cut at " << length;
        } else if (length > 0) {
            // Length 0 is left out because an empty file has a message of its own, "is empty,
            // expected a property list", which does not contain these words.
            EXPECT_NE(error.find("not a valid property list"), std::string::npos) << error;
        }
    }
}

}  // namespace
