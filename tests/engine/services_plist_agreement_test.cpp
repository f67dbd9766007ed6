// The engine's property-list reader against an independent one (libplist): both make the same
// tree of every property list the game ships, of the fuzzing seeds and of hand-written documents
// using each kind of value and each piece of XML the game's files could hold.
#include <plist/plist.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/property_list.h"
#include "services_test_support.h"

namespace {

using Kind = engine::plist::Value::Kind;

// Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
// values and no tolerance is needed. 1e3 comes out as "1000" and -2.5 as "-2.5".
std::string realText(double value) {
    // printf may write a NaN with a sign or other detail; one fixed word keeps two NaNs equal.
    if (std::isnan(value)) return "nan";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Bytes are written as hex so that a quote, bracket, comma or NUL inside a text cannot be mistaken
// for the punctuation that render() puts around it. "v" becomes "76" between quotes.
std::string hexText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        char buffer[8];
        // The cast stops sign extension: where char is signed, byte 0xC3 would otherwise print as
        // ffffffc3, too long for the buffer.
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out + "\"";
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March here, which puts the leap day at the very end. January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are first moved down by 399 to round
    // toward the earlier 400-year block: year -1 gives -400 / 400 = -1.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // The fraction gives the days before a month counted from March as 0. April is month 1: (153 +
    // 2) / 5 = 31. 29 February is month 11: 1685 / 5 = 337, plus 28 makes day 365, the last
    // possible one.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days, and 719468 days lie between 1 March of year 0 and 1970-01-01.
    return era * 146097 + dayOfEra - 719468;
}

// Seconds from 2001-01-01, the epoch of property-list dates, of "YYYY-MM-DDTHH:MM:SSZ".
std::int64_t plistSeconds(const std::string& date) {
    // Fields are cut at fixed positions, so the date must have exactly the shape above; std::stoll
    // throws where it finds no digits. It reads base 10, so "08" is eight.
    auto number = [&date](std::size_t at, std::size_t length) {
        return std::stoll(date.substr(at, length));
    };
    // Subtracting 2001-01-01 cancels the 1970 base. 2024-02-29 is 8459 days later, and with
    // T12:30:05Z the result is 8459 * 86400 + 45005 = 730902605.
    const std::int64_t days =
        daysFromCivil(number(0, 4), number(5, 2), number(8, 2)) - daysFromCivil(2001, 1, 1);
    return days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
}

// Writes a tree as one line of text, with a prefix for the kind, so integer 1 ("i1") and real 1
// ("r1") differ. Entries keep their stored order, so a reordered dictionary counts as a
// difference. The overload for libplist nodes must produce the same format to the character:
// change both together.
std::string render(const engine::plist::Value& value) {
    switch (value.kind) {
        case Kind::Dictionary: {
            std::string out = "{";
            for (const auto& entry : value.entries)
                out += hexText(entry.key) + ":" + render(entry.value) + ",";
            return out + "}";
        }
        case Kind::Array: {
            std::string out = "[";
            for (const auto& item : value.items) out += render(item) + ",";
            return out + "]";
        }
        case Kind::String:
            return "s" + hexText(value.text);
        case Kind::Integer:
            return "i" + std::to_string(value.integer);
        case Kind::Real:
            return "r" + realText(value.real);
        case Kind::Boolean:
            return value.boolean ? "true" : "false";
        // Dates are held as text here but as seconds by libplist, so this side is converted.
        case Kind::Date:
            return "date" + std::to_string(plistSeconds(value.text));
        case Kind::Data:
            return "data" + hexText(value.text);
    }
    return "?";
}

// Nodes reached from here stay owned by the tree and are released with its root; just the copies
// libplist hands out (keys, iterator, data bytes) are freed.
std::string render(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::string out = "{";
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                // A null item marks the end of the dictionary. The key is normally null too, and
                // std::free accepts that.
                if (item == nullptr) {
                    std::free(key);
                    break;
                }
                out += hexText(key) + ":" + render(item) + ",";
                std::free(key);
            }
            std::free(iterator);
            return out + "}";
        }
        case PLIST_ARRAY: {
            std::string out = "[";
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                out += render(plist_array_get_item(node, i)) + ",";
            return out + "]";
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            // This pointer leads into the node itself, so it must not be freed.
            const char* text = plist_get_string_ptr(node, &length);
            return "s" + hexText(std::string(text, static_cast<std::size_t>(length)));
        }
        case PLIST_UINT: {
            // -42 arrives here as 18446744073709551574, and the cast below turns it back.
            std::uint64_t number = 0;
            plist_get_uint_val(node, &number);
            // Negative numbers are kept as their two's-complement bits.
            return "i" + std::to_string(static_cast<std::int64_t>(number));
        }
        case PLIST_REAL: {
            double number = 0.0;
            plist_get_real_val(node, &number);
            return "r" + realText(number);
        }
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return flag != 0 ? "true" : "false";
        }
        case PLIST_DATE: {
            // Microseconds are fetched because the call offers them but are left out of the text,
            // as the engine's dates have whole seconds.
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            return "date" + std::to_string(seconds);
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            // The explicit length keeps zero bytes: AAEC/w== decodes to 00 01 02 ff and renders as
            // "000102ff".
            std::string data(bytes, static_cast<std::size_t>(length));
            std::free(bytes);
            return "data" + hexText(data);
        }
        default:
            return "?";
    }
}

// A failed ASSERT leaves just this function, so a caller looping over files goes on to the next
// one.
void expectSameTree(const std::string& text, const std::string& what) {
    const engine::plist::ParseResult ours = engine::plist::parseXml(text);
    ASSERT_TRUE(ours.root.has_value()) << what << ": " << ours.error;
    plist_t theirs = nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &theirs);
    ASSERT_NE(theirs, nullptr) << what << ": libplist does not read it";
    // EXPECT rather than ASSERT, so that a mismatch still reaches plist_free below.
    EXPECT_EQ(render(*ours.root), render(theirs)) << what;
    plist_free(theirs);
}

// Every XML property list in the given folders of the source tree.
std::vector<std::filesystem::path> shippedPropertyLists() {
    std::vector<std::filesystem::path> files;
    for (const char* folder :
         {TRELLINE_TEST_RESOURCE_DIR "/res", TRELLINE_TEST_RESOURCE_DIR "/data",
          TRELLINE_TEST_PLIST_SEEDS, TRELLINE_TEST_DEMO_ASSETS}) {
        // Looks at the folder's own entries without descending into subfolders. A missing folder
        // throws, which fails the test instead of quietly shortening the list.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // "x.binary.plist" also ends in ".plist", so the second check is what keeps binary
            // files away from the XML reader.
            if (name.ends_with(".plist") && !name.ends_with(".binary.plist"))
                files.push_back(entry.path());
        }
    }
    return files;
}

TEST(PropertyListAgreement, EveryShippedPropertyListReadsAsTheOtherReaderReadsIt) {
    const std::vector<std::filesystem::path> files = shippedPropertyLists();
    // Without a minimum, an empty list would let the loop below pass with nothing compared.
    ASSERT_GE(files.size(), 12u);  // both themes' sheets, both text tables, the seeds
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        expectSameTree(text, file.string());
    }
}

struct AgreementCase {
    const char* name;
    std::string body;  // inside <plist>
};

class ReadsAsTheOtherReader : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(ReadsAsTheOtherReader, SameTree) {
    expectSameTree(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n" +
            GetParam().body + "\n</plist>\n",
        GetParam().name);
}

// "big" is the largest signed 64-bit integer, the second data value holds a zero byte, and the
// keys of "EntryOrder" are out of alphabetical order so that a reader that sorts them shows up.
INSTANTIATE_TEST_SUITE_P(
    Plists, ReadsAsTheOtherReader,
    ::testing::Values(
        AgreementCase{"Texts",
                      "<dict><key>a</key><string>Sí ¿qué?</string><key>b</key>"
                      "<string></string><key>c</key><string>x &amp; &lt;y&gt;</string>"
                      "</dict>"},
        AgreementCase{"Numbers",
                      "<dict><key>i</key><integer>-42</integer><key>z</key>"
                      "<integer>0</integer><key>big</key>"
                      "<integer>9223372036854775807</integer><key>r</key>"
                      "<real>-2.5</real><key>e</key><real>1e3</real></dict>"},
        AgreementCase{"Flags", "<array><true/><false/></array>"},
        AgreementCase{"Date", "<dict><key>d</key><date>2024-02-29T12:30:05Z</date></dict>"},
        AgreementCase{"Data",
                      "<dict><key>b</key><data>SGVsbG8=</data><key>c</key>"
                      "<data>AAEC/w==</data></dict>"},
        AgreementCase{"Nesting",
                      "<dict><key>l</key><array><dict><key>x</key><integer>1</integer>"
                      "</dict><array><string>deep</string></array></array></dict>"},
        AgreementCase{"CommentsBetweenEntries",
                      "<dict>\n  <!-- a comment -->\n  <key>k</key>\n  <string>v</string>\n"
                      "</dict>"},
        AgreementCase{"EntryOrder",
                      "<dict><key>zeta</key><integer>1</integer><key>alpha</key>"
                      "<integer>2</integer><key>mid</key><integer>3</integer>"
                      "</dict>"}),
    services_test::CaseName());

}  // namespace
