#pragma once
// Pictures decoded by the browser, kept by full path until released.
//
// Loading reads the file, takes its size from the PNG or JPEG header at once and hands the bytes
// to the browser's decoder, which works on its own; a frame can be drawn once the pictures it
// shows are decoded. A file that cannot be read, is of another format or cannot be decoded is
// logged once and not tried again until loaded explicitly.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/backend.h"

namespace engine::web {

class PictureStore {
  public:
    PictureStore() = default;
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    std::optional<PictureInfo> load(const std::string& fullPath);
    void release(const std::string& fullPath);

    enum class State { Decoding, Ready, Unusable };
    // How the picture stands, loading it on first use. With Ready, `id` is what the page draws it
    // by.
    State state(const std::string& fullPath, int* id);
    [[nodiscard]] std::size_t size() const { return pictures_.size(); }

  private:
    struct Picture {
        int id = 0;
        PictureInfo size;
        bool decoded = false;
    };
    std::map<std::string, Picture> pictures_;
    std::set<std::string> unusable_;
    int nextId_ = 1;
};

}  // namespace engine::web
