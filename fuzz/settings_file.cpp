// A settings file as the store finds it at start. When it is a JSON object, every entry is kept:
// the values the store reads come back as they were, and after a save (of one more setting) and a
// reload the file holds every entry as it was. When it is not, the store starts empty and the file
// is moved aside byte for byte.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "engine/key_value_store.h"
#include "engine_world.h"
#include "harness.h"

namespace trelline::fuzz {
namespace {

constexpr const char* kAddedKey = "fuzz.added";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::int32_t> int32Of(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                   ? std::optional(static_cast<std::int32_t>(value.get<std::uint64_t>()))
                   : std::nullopt;
    if (!value.is_number_integer()) return std::nullopt;
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

// The store reads `entry` back as it is in the file.
void checkReadable(const engine::KeyValueStore& store, const std::string& key,
                   const nlohmann::json& value) {
    if (value.is_boolean()) {
        require(store.contains(key) && store.getBool(key) == value.get<bool>(),
                "a bool setting reads back as it was");
    } else if (const auto number = int32Of(value)) {
        require(store.contains(key) && store.getInt(key) == *number,
                "a 32-bit integer setting reads back as it was");
    } else if (value.is_string()) {
        require(store.contains(key) && store.getString(key) == value.get<std::string>(),
                "a text setting reads back as it was");
    } else {
        require(!store.contains(key), "an entry of another type is not read as a setting");
    }
}

}  // namespace

void settingsFile(Input input) {
    const std::filesystem::path folder = engineWorld().scratch / "settings";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "settings.json";
    const std::string bytes(reinterpret_cast<const char*>(input.data()), input.size());
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    engine::KeyValueStore store(file);
    const nlohmann::json original = nlohmann::json::parse(bytes, nullptr, false);
    if (original.is_discarded() || !original.is_object()) {
        require(!std::filesystem::exists(file), "a corrupt settings file is moved aside");
        require(readAll(folder / "settings.json.corrupt") == bytes,
                "a corrupt settings file is kept byte for byte");
        require(!store.contains(kAddedKey), "a store on a corrupt file starts empty");
        return;
    }
    for (const auto& [key, value] : original.items()) checkReadable(store, key, value);

    store.setInt(kAddedKey, 7);
    const engine::KeyValueStore reloaded(file);
    nlohmann::json saved = nlohmann::json::parse(readAll(file), nullptr, false);
    require(saved.is_object(), "a saved settings file is a JSON object");
    require(reloaded.getInt(kAddedKey) == 7, "a new setting is saved");
    for (const auto& [key, value] : original.items()) {
        if (key == kAddedKey) continue;
        checkReadable(reloaded, key, value);
        require(saved.contains(key) && saved[key] == value,
                "every entry of the file is written back as it was");
    }
}

}  // namespace trelline::fuzz
