// Frames of sprite sheets by name. A sheet is a picture plus a property list of named rectangles
// (engine/docs/sprite-sheet-format.md). Frame names are global: a later sheet with a frame of the
// same name takes it over (the chalk and neon sheets share their frame names), and the sheet that
// lost it counts as not loaded until it is added again.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/property_list.h"
#include "engine/sprite.h"

namespace engine {

namespace {

constexpr const char* kTag = "SpriteFrameCache";
constexpr const char* kSheetFormat = "trelline-sheet";

// A frame that has passed readFrames' checks but is not in the cache yet. addSheet makes
// SpriteFrames of these only once the whole sheet has been read.
struct SheetEntry {
    std::string name;
    PixelRect rect;
};

// The picture named by a sheet: beside the plist first, then through the search path.
std::string resolvePicture(const std::string& plistPath, const std::string& picture) {
    // A sheet ui/main.plist that names a.png gives ui/a.png, so sheets in different folders can
    // each have a picture of the same name.
    const std::filesystem::path beside = std::filesystem::path(plistPath).parent_path() / picture;
    // With an error_code, a lookup that fails counts as "no such file" and falls through to the
    // search path instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error)) return beside.lexically_normal().string();
    return FileUtils::getInstance()->fullPathForFilename(picture);
}

// Gives nothing when one of the four numbers is absent or outside 0 to INT_MAX. The range test has
// to come before the casts, which could otherwise turn a large long long into a different int.
std::optional<PixelRect> readRect(const plist::Value& entry) {
    if (!entry.isDictionary()) return std::nullopt;
    const auto x = plist::wholeNumberEntry(entry, "x");
    const auto y = plist::wholeNumberEntry(entry, "y");
    const auto width = plist::wholeNumberEntry(entry, "width");
    const auto height = plist::wholeNumberEntry(entry, "height");
    if (!x || !y || !width || !height) return std::nullopt;
    for (long long value : {*x, *y, *width, *height}) {
        if (value < 0 || value > INT_MAX) return std::nullopt;
    }
    return PixelRect{static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*width),
                     static_cast<int>(*height)};
}

// The frames of a parsed sheet, checked against the picture size. Empty with `error` set on the
// first problem, so a bad sheet adds nothing.
std::optional<std::vector<SheetEntry>> readFrames(const plist::Value& frames,
                                                  const Texture& texture, std::string& error) {
    std::vector<SheetEntry> entries;
    for (const plist::Entry& entry : frames.entries) {
        const std::string& name = entry.key;
        const std::optional<PixelRect> rect = readRect(entry.value);
        if (!rect) {
            error = "frame '" + name + "' needs whole numbers x, y, width and height";
            break;
        }
        // Written as a subtraction because x and width can each be as large as INT_MAX, so their
        // sum could overflow. In a picture 256 wide, a frame 56 wide may start at x = 200, but one
        // 57 wide may not, since 200 > 199. A frame wider than the picture makes the right side
        // negative and fails for every x.
        if (rect->width == 0 || rect->height == 0 || rect->x > texture.pixelWidth() - rect->width ||
            rect->y > texture.pixelHeight() - rect->height) {
            error = "frame '" + name + "' (" + std::to_string(rect->x) + ", " +
                    std::to_string(rect->y) + ", " + std::to_string(rect->width) + " x " +
                    std::to_string(rect->height) + ") is empty or leaves the " +
                    std::to_string(texture.pixelWidth()) + " x " +
                    std::to_string(texture.pixelHeight()) + " picture";
            break;
        }
        entries.push_back({name, *rect});
    }
    // `error` doubles as the failure flag, so it has to be empty on entry. A sheet without frames
    // is accepted and gives an empty list, which is not the same as nullopt.
    if (!error.empty()) return std::nullopt;
    return entries;
}

}  // namespace

SpriteFrameCache::~SpriteFrameCache() {
    removeAll();
}

// Every check comes before the first store(), so a sheet that is refused leaves frames_, owners_
// and sheets_ as they were.
bool SpriteFrameCache::addSheet(const std::string& plistFile) {
    const std::string sheetPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    auto fail = [&plistFile](const std::string& why) {
        logError(kTag, "sprite sheet '" + plistFile + "' not loaded: " + why);
        return false;
    };
    if (sheetPath.empty()) return fail("not found in the resource search path");
    // A sheet that still owns all its names is not read again, so a changed file goes unnoticed
    // here. One that has lost a name is read in full and takes all its names back.
    if (ownsAllFrames(sheetPath)) return true;

    std::string error;
    const std::optional<plist::Value> document = plist::readFile(sheetPath, error);
    if (!document) return fail(error);
    const plist::Value& root = *document;
    if (!root.isDictionary()) return fail("the property list is not a dictionary");
    // The format entry may be left out. If it is there without giving a string, the empty optional
    // compares unequal and the sheet is refused.
    if (root.find("format") != nullptr && plist::stringEntry(root, "format") != kSheetFormat) {
        return fail(std::string("'format' is not \"") + kSheetFormat + "\"");
    }
    const std::optional<std::string> pictureName = plist::stringEntry(root, "texture");
    if (!pictureName || pictureName->empty()) return fail("no 'texture' picture named");
    const plist::Value* frames = root.find("frames");
    if (frames == nullptr || !frames->isDictionary()) {
        return fail("no 'frames' dictionary");
    }
    const std::string picturePath = resolvePicture(sheetPath, *pictureName);
    if (picturePath.empty()) return fail("its picture '" + *pictureName + "' is missing");
    Texture* texture = Director::getInstance()->getTextureCache().addImage(picturePath, error);
    if (texture == nullptr) return fail("its picture " + error);
    const std::optional<std::vector<SheetEntry>> entries = readFrames(*frames, *texture, error);
    if (!entries) return fail(error);

    std::vector<std::string> names;
    names.reserve(entries->size());
    for (const SheetEntry& entry : *entries) {
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, entry.rect, entry.name);
        store(entry.name, frame, sheetPath);
        names.push_back(entry.name);
    }
    // Replaces the list of an earlier load. The list is not touched when another sheet takes a
    // name over, which is how ownsAllFrames notices the loss.
    sheets_[sheetPath] = std::move(names);
    return true;
}

void SpriteFrameCache::removeSheet(const std::string& plistFile) {
    dropSheet(FileUtils::getInstance()->fullPathForFilename(plistFile));
}

// Removes just the names this sheet still owns. If two sheets define "ball" and this one was added
// first, "ball" stays with the other and only this sheet's list is forgotten.
void SpriteFrameCache::dropSheet(const std::string& sheetPath) {
    const auto sheet = sheets_.find(sheetPath);
    if (sheet == sheets_.end()) return;
    for (const std::string& name : sheet->second) {
        const auto owner = owners_.find(name);
        if (owner == owners_.end() || owner->second != sheetPath) continue;
        owners_.erase(owner);
        // Used without a test for end(): names are added to and removed from frames_ and owners_
        // together, so an owned name has a frame.
        const auto frame = frames_.find(name);
        frame->second->release();
        frames_.erase(frame);
    }
    sheets_.erase(sheet);
}

void SpriteFrameCache::addFrame(const std::string& name, SpriteFrame* frame) {
    if (frame == nullptr) {
        logError(kTag, "no frame given for the name '" + name + "'");
        return;
    }
    // An empty path means no sheet owns the frame, so dropSheet leaves it alone. A sheet that had
    // the name before no longer counts as loaded.
    store(name, frame, {});
}

// The pointer is lent. The cache may release its reference when the name is replaced or removed,
// so a caller that keeps the frame needs a reference of its own.
SpriteFrame* SpriteFrameCache::getFrame(const std::string& name) const {
    const auto found = frames_.find(name);
    return found == frames_.end() ? nullptr : found->second;
}

bool SpriteFrameCache::isSheetLoaded(const std::string& plistFile) const {
    const std::string sheetPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    return !sheetPath.empty() && ownsAllFrames(sheetPath);
}

void SpriteFrameCache::removeAll() {
    for (auto& [name, frame] : frames_) frame->release();
    frames_.clear();
    owners_.clear();
    sheets_.clear();
}

void SpriteFrameCache::removeUnusedFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of 1 is the cache's own reference, taken in store(). The name stays in its
        // sheet's list, so that sheet counts as not loaded and addSheet will read it again.
        if (it->second->referenceCount() == 1) {
            it->second->release();
            // Comes before the erase from frames_, because it->first lives in the entry that erase
            // destroys.
            owners_.erase(it->first);
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeUnusedSheets() {
    // Paths are copied and dropped after the loop, since dropSheet erases from sheets_ and would
    // invalidate the iterator in use.
    std::vector<std::string> unused;
    for (const auto& [sheetPath, names] : sheets_) {
        // An init-capture for the binding: clang 14 (the browser build's compiler) cannot
        // capture structured bindings.
        const bool inUse = std::any_of(
            names.begin(), names.end(), [&, &sheet = sheetPath](const std::string& name) {
                // Only frames the sheet still owns can keep it loaded. One that has lost all its
                // names is dropped even while the frames now under those names are in use.
                const auto owner = owners_.find(name);
                return owner != owners_.end() && owner->second == sheet &&
                       frames_.at(name)->referenceCount() > 1;
            });
        if (!inUse) unused.push_back(sheetPath);
    }
    for (const std::string& sheetPath : unused) dropSheet(sheetPath);
}

void SpriteFrameCache::store(const std::string& name, SpriteFrame* frame,
                             const std::string& sheetPath) {
    // Retained before the old frame is released, as both may be the same object: the count then
    // goes 1, 2, 1 rather than reaching 0 in between.
    frame->retain();
    auto [slot, inserted] = frames_.try_emplace(name, frame);
    if (!inserted) {
        slot->second->release();
        slot->second = frame;
    }
    owners_[name] = sheetPath;
}

bool SpriteFrameCache::ownsAllFrames(const std::string& sheetPath) const {
    const auto sheet = sheets_.find(sheetPath);
    if (sheet == sheets_.end()) return false;
    for (const std::string& name : sheet->second) {
        const auto owner = owners_.find(name);
        if (owner == owners_.end() || owner->second != sheetPath) return false;
    }
    return true;
}

}  // namespace engine
