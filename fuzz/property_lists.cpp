// A property-list file, read as a text table and as a sprite sheet. Either reader gives an error or
// a result, never a crash; a sheet that loads has each of its frames inside its picture, and is
// taken away again so the next input starts from the same cache.
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/file_utils.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine_world.h"
#include "harness.h"

namespace trelline::fuzz {
namespace {

void checkFramesInsidePicture(engine::SpriteFrameCache& frames, const std::string& file) {
    std::string error;
    plist_t root = nullptr;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    require(root != nullptr, "a sheet that loaded parses");
    plist_t entries = plist_dict_get_item(root, "frames");
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(entries, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(entries, iterator, &key, &value);
        if (value == nullptr) {
            std::free(key);
            break;
        }
        const engine::SpriteFrame* frame = frames.getFrame(key);
        std::free(key);
        require(frame != nullptr, "every frame of a sheet that loaded is in the cache");
        const engine::PixelRect rect = frame->rect();
        const engine::Texture& picture = *frame->texture();
        require(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                    rect.x <= picture.pixelWidth() - rect.width &&
                    rect.y <= picture.pixelHeight() - rect.height,
                "every frame of a sheet lies inside its picture");
    }
    std::free(iterator);
    plist_free(root);
}

}  // namespace

void propertyLists(Input input) {
    EngineWorld& world = engineWorld();
    const std::string file = (world.scratch / "fuzzed.plist").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
    }
    std::string error;
    const auto texts = engine::plist::readStringDictionary(file, &error);
    require(texts.has_value() || !error.empty(), "a text table that is not read says why");

    engine::SpriteFrameCache& frames = world.director->getSpriteFrameCache();
    if (frames.addSheet(file)) {
        checkFramesInsidePicture(frames, file);
        frames.removeSheet(file);
    }
}

}  // namespace trelline::fuzz
