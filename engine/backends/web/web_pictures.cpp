/*
 * Tracks pictures by path, from reading the file to the browser's finished decode. load reads the
 * size and starts the decoder; state loads on first use and then polls until the outcome is known.
 * A path is never in both pictures_ and unusable_: success moves it to the first, failure to the
 * second.
 */
#include "web_pictures.h"

#include "engine/log.h"
#include "engine/picture_header.h"
#include "web_files.h"
#include "web_page_calls.h"

namespace engine::web {

namespace {
constexpr const char* kTag = "web";
}  // namespace

PictureStore::~PictureStore() {
    for (const auto& [path, picture] : pictures_) trelline_web_picture_release(picture.id);
}

std::optional<PictureInfo> PictureStore::load(const std::string& fullPath) {
    if (const auto found = pictures_.find(fullPath); found != pictures_.end()) {
        // A known path returns its size even while still decoding, without reading the file again.
        return found->second.size;
    }
    const std::optional<std::vector<unsigned char>> bytes = readWholeFile(fullPath);
    if (!bytes) {
        // insert tells whether the path is new, so a repeated failed load logs nothing more.
        if (unusable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': no such file");
        }
        return std::nullopt;
    }
    // The size is needed now and the browser decodes later, so only formats whose header is read
    // here can be loaded.
    const std::optional<PictureInfo> size = pictureSizeFromHeader(*bytes);
    if (!size) {
        if (unusable_.insert(fullPath).second) {
            logError(kTag, "cannot read picture '" + fullPath + "': not a PNG or JPEG file");
        }
        return std::nullopt;
    }
    Picture picture{nextId_++, *size, false};
    trelline_web_picture_decode(picture.id, bytes->data(), bytes->size());
    unusable_.erase(fullPath);
    pictures_[fullPath] = picture;
    return *size;
}

void PictureStore::release(const std::string& fullPath) {
    const auto found = pictures_.find(fullPath);
    if (found == pictures_.end()) return;
    trelline_web_picture_release(found->second.id);
    pictures_.erase(found);
}

PictureStore::State PictureStore::state(const std::string& fullPath, int* id) {
    auto found = pictures_.find(fullPath);
    if (found == pictures_.end()) {
        // The unusable test comes first, so a bad file is not read again on each frame.
        if (unusable_.contains(fullPath) || !load(fullPath)) return State::Unusable;
        found = pictures_.find(fullPath);
    }
    Picture& picture = found->second;
    if (!picture.decoded) {
        const int decoding = trelline_web_picture_state(picture.id);
        if (decoding == 0) return State::Decoding;
        if (decoding < 0) {
            logError(kTag, "cannot decode picture '" + fullPath + "'");
            trelline_web_picture_release(picture.id);
            pictures_.erase(found);
            unusable_.insert(fullPath);
            return State::Unusable;
        }
        // Remembered so that later calls skip the page. `id` is written only when Ready.
        picture.decoded = true;
    }
    if (id != nullptr) *id = picture.id;
    return State::Ready;
}

}  // namespace engine::web
