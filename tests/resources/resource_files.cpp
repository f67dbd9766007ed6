/*
 * Resolves resource names against the search folders and decodes what it finds with SDL_image,
 * libplist, SDL_ttf and nlohmann::json. The readers go through find first, so a missing file ends
 * in an empty or failed result and not in a decoder call. Property lists pass through parse, which
 * leaves ownership with a PlistDocument, and are then copied into plain maps, so no libplist node
 * outlives the call. Layouts stay as JSON, which child and rootPosition walk by node name.
 */
#include "resource_files.h"

#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace resource_files {

std::optional<std::filesystem::path> find(const std::string& name) {
    for (const std::string& folder : kSearchFolders) {
        const std::filesystem::path path =
            std::filesystem::path(TRELLINE_RESOURCE_DIR) / folder / name;
        if (std::filesystem::is_regular_file(path)) return path;
    }
    return std::nullopt;
}

// Binary mode keeps the bytes unaltered. A file that cannot be opened gives an empty string, which
// the parsers then reject.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<PictureSize> pictureSize(const std::string& name) {
    const auto path = find(name);
    if (!path) return std::nullopt;
    SDL_Surface* surface = IMG_Load(path->c_str());
    if (surface == nullptr) return std::nullopt;
    const PictureSize size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

namespace {

// Owns a parsed plist.
struct PlistDocument {
    plist_t root = nullptr;
    PlistDocument() = default;
    PlistDocument(const PlistDocument&) = delete;
    PlistDocument& operator=(const PlistDocument&) = delete;
    // Also frees a root that parse refused for not being a dictionary, so the early returns in the
    // readers need no cleanup.
    ~PlistDocument() {
        if (root != nullptr) plist_free(root);
    }
};

bool parse(const std::string& name, PlistDocument& document, std::string& error) {
    const auto path = find(name);
    if (!path) {
        error = name + " is in neither search folder";
        return false;
    }
    const std::string bytes = readBytes(*path);
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &document.root);
    // The outcome is judged by the root node: null means the XML did not parse, and a list whose
    // top level is an array or a string is refused as well.
    if (document.root == nullptr || plist_get_node_type(document.root) != PLIST_DICT) {
        error = name + " is not an XML property-list dictionary";
        return false;
    }
    return true;
}

// Accepts null, so the result of a lookup for a missing key can be passed straight in. An empty
// string node gives "", which differs from nullopt.
std::optional<std::string> stringValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string text = value != nullptr ? value : "";
    // libplist hands out an allocated copy, which the caller must free once it has been copied
    // into text.
    std::free(value);
    return text;
}

// Only an integer node counts: a number written as a string gives nullopt, as does a missing key.
std::optional<int> integerValue(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<int>(value);
}

// Calls visit(key, value) for each entry of a dictionary.
template <class Visit>
void forEachEntry(plist_t dict, Visit visit) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        // A null key marks the end of the dictionary. Key and iterator are allocated for the
        // caller and freed here, while value still belongs to the dictionary and must not be
        // freed.
        if (key == nullptr) break;
        visit(std::string(key), value);
        std::free(key);
    }
    std::free(it);
}

}  // namespace

std::optional<SheetFile> readSheet(const std::string& name, std::string& error) {
    PlistDocument document;
    if (!parse(name, document, error)) return std::nullopt;
    SheetFile sheet;
    const auto format = stringValue(plist_dict_get_item(document.root, "format"));
    if (format.value_or("") != "trelline-sheet") {
        error = name + ": 'format' is not \"trelline-sheet\"";
        return std::nullopt;
    }
    sheet.texture = stringValue(plist_dict_get_item(document.root, "texture")).value_or("");
    plist_t frames = plist_dict_get_item(document.root, "frames");
    if (sheet.texture.empty() || frames == nullptr || plist_get_node_type(frames) != PLIST_DICT) {
        error = name + ": no 'texture' or no 'frames' dictionary";
        return std::nullopt;
    }
    // The visitor cannot stop the walk, so a bad frame sets this flag and the whole sheet is
    // refused afterwards. With several bad frames, error names the last one visited.
    bool complete = true;
    forEachEntry(frames, [&](const std::string& frame, plist_t rect) {
        const auto x = integerValue(rect, "x");
        const auto y = integerValue(rect, "y");
        const auto w = integerValue(rect, "width");
        const auto h = integerValue(rect, "height");
        if (!x || !y || !w || !h) {
            error = name + ": frame " + frame + " lacks x, y, width or height";
            complete = false;
            return;
        }
        sheet.frames[frame] = {*x, *y, *w, *h};
    });
    if (!complete) return std::nullopt;
    return sheet;
}

std::optional<std::map<std::string, std::string>> readStringTable(const std::string& name,
                                                                  std::string& error) {
    PlistDocument document;
    if (!parse(name, document, error)) return std::nullopt;
    std::map<std::string, std::string> table;
    forEachEntry(document.root, [&](const std::string& key, plist_t value) {
        // Entries that are not strings are skipped without an error, so a dictionary holding none
        // gives an empty table, not nullopt.
        if (const auto text = stringValue(value)) table[key] = *text;
    });
    return table;
}

// Takes the sequence length from the lead byte, then adds six bits per following byte. For C3 A9,
// the lead gives length 2 and bits 3, and (3 << 6) | 0x29 is U+00E9.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string letters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // The mask strips the length marker from the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t letter = length == 1 ? lead : lead & (0x7FU >> length);
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            letter = (letter << 6) | (next & 0x3F);
        }
        letters.push_back(valid ? letter : U'\uFFFD');
        // After an invalid sequence only one byte is skipped, so a good letter behind it survives:
        // C3 41 gives U+FFFD and then 'A'.
        i += valid ? length : 1;
    }
    return letters;
}

// SDL_ttf counts its initialisations, so several faces can be alive together. Success is
// remembered apart from font_, because TTF_Quit is owed even when the font was not found.
FontFace::FontFace(const std::string& name, int size) {
    initialised_ = TTF_Init() == 0;
    const auto path = find(name);
    if (initialised_ && path) font_ = TTF_OpenFont(path->c_str(), size);
}

FontFace::~FontFace() {
    // The font has to be closed while SDL_ttf is still initialised, so this comes before TTF_Quit.
    if (font_ != nullptr) TTF_CloseFont(font_);
    if (initialised_) TTF_Quit();
}

bool FontFace::provides(char32_t letter) const {
    return font_ != nullptr && TTF_GlyphIsProvided32(font_, static_cast<Uint32>(letter)) != 0;
}

int FontFace::width(const std::string& text) const {
    int w = 0;
    int h = 0;
    if (font_ == nullptr || TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0) return -1;
    return w;
}

nlohmann::json readLayout(const std::string& base) {
    const auto path = find(base + ".layout.json");
    if (!path) return nlohmann::json::value_t::discarded;
    // The false turns off exceptions, so malformed text yields a discarded value that the caller
    // has to test for.
    return nlohmann::json::parse(readBytes(*path), nullptr, false);
}

// The result points into parent, so it is valid only while that JSON lives unchanged. If siblings
// share a name, the first one wins.
const nlohmann::json* child(const nlohmann::json& parent, const std::string& name) {
    const auto children = parent.find("children");
    if (children == parent.end() || !children->is_array()) return nullptr;
    for (const nlohmann::json& record : *children) {
        if (record.value("name", std::string()) == name) return &record;
    }
    return nullptr;
}

// Adds up the positions along the path: "panel/ok" with panel at (10, 20) and ok at (5, 3) gives
// (15, 23). The root's own position is left out, so an empty path gives (0, 0). The layout must
// have a "root" entry, since at throws without it.
std::optional<Point> rootPosition(const nlohmann::json& layout, const std::string& path) {
    const nlohmann::json* node = &layout.at("root");
    Point sum;
    std::string rest = path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        node = child(*node, name);
        if (node == nullptr) return std::nullopt;
        // A record without a position counts as (0, 0) and so leaves the sum unchanged.
        const nlohmann::json position = node->value("position", nlohmann::json::array({0, 0}));
        sum.x += position.at(0).get<double>();
        sum.y += position.at(1).get<double>();
    }
    return sum;
}

}  // namespace resource_files
