#pragma once
// Reading the shipped resource folders directly (no engine): where a name resolves, pictures'
// sizes, property lists and layout files.
#include <SDL_ttf.h>
#include <plist/plist.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace resource_files {

// The folders the game searches, in its order.
inline const std::vector<std::string> kSearchFolders{"res", "data"};

// The first existing file of that name in the search folders, or nullopt.
std::optional<std::filesystem::path> find(const std::string& name);

std::string readBytes(const std::filesystem::path& path);

struct PictureSize {
    int width = 0;
    int height = 0;
};
// Decodes a picture (SDL_image); nullopt when it is missing or cannot be decoded.
std::optional<PictureSize> pictureSize(const std::string& name);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct SheetFile {
    std::string texture;
    std::map<std::string, Rect> frames;
};
// Reads a sprite sheet's plist; `error` says what is wrong when nullopt comes back.
std::optional<SheetFile> readSheet(const std::string& name, std::string& error);

// The string entries of a plist dictionary; nullopt (with `error`) when it is not one.
std::optional<std::map<std::string, std::string>> readStringTable(const std::string& name,
                                                                  std::string& error);

// A layout file as JSON, or a discarded value when missing or malformed.
nlohmann::json readLayout(const std::string& base);

// The record named `name` among the direct children of `parent`, or null.
const nlohmann::json* child(const nlohmann::json& parent, const std::string& name);

struct Point {
    double x = 0.0;
    double y = 0.0;
};
// The code points of a UTF-8 text (an invalid byte becomes U+FFFD, which no font here provides).
std::u32string decodeUtf8(const std::string& text);

// A shipped font opened at one size through SDL_ttf (which it keeps initialised while it lives).
class FontFace {
  public:
    FontFace(const std::string& name, int size);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    [[nodiscard]] bool isOpen() const { return font_ != nullptr; }
    [[nodiscard]] bool provides(char32_t letter) const;
    // Width in points of one line of UTF-8 text; -1 when it cannot be measured.
    [[nodiscard]] int width(const std::string& text) const;

  private:
    TTF_Font* font_ = nullptr;
    bool initialised_ = false;
};

// Position in the root's space of a direct child of the root (or a child of one of its children,
// given as "parent/child").
std::optional<Point> rootPosition(const nlohmann::json& layout, const std::string& path);

}  // namespace resource_files
