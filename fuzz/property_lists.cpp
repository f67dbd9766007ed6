// A property-list file, read as a text table and as a sprite sheet. Either reader gives an error or
// a result, never a crash; a sheet that loads has each of its frames inside its picture, and is
// taken away again so the next input starts from the same cache.
#include <fstream>
#include <string>

#include "engine/file_utils.h"
#include "engine/property_list.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine_world.h"
#include "harness.h"

namespace trelline::fuzz {
namespace {

void checkFramesInsidePicture(engine::SpriteFrameCache& frames, const std::string& file) {
    std::string error;
    const std::optional<engine::plist::Value> root = engine::plist::readFile(file, error);
    require(root.has_value(), "a sheet that loaded parses");
    const engine::plist::Value* entries = root->find("frames");
    require(entries != nullptr, "a sheet that loaded has frames");
    for (const engine::plist::Entry& entry : entries->entries) {
        const engine::SpriteFrame* frame = frames.getFrame(entry.key);
        require(frame != nullptr, "every frame of a sheet that loaded is in the cache");
        const engine::PixelRect rect = frame->rect();
        const engine::Texture& picture = *frame->texture();
        require(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                    rect.x <= picture.pixelWidth() - rect.width &&
                    rect.y <= picture.pixelHeight() - rect.height,
                "every frame of a sheet lies inside its picture");
    }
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
