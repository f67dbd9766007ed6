#pragma once
// A small persistent store of named bools, integers and texts (the user's settings).
//
// The file is JSON at `$TRELLINE_CONFIG_DIR/settings.json`, else
// `$XDG_CONFIG_HOME/trelline/settings.json`, else `~/.config/trelline/settings.json`. Every write
// saves at once, atomically (temporary file, flush, rename), so a crash leaves either the old or
// the new file. A missing file gives defaults; a corrupt one gives defaults with one log line and
// is moved aside ("settings.json.corrupt", then "-2", "-3", ...; engine/file_set_aside.h) so that
// nothing the user had is lost. Entries of other types (a float, a list, a value written by a newer
// version) are not readable here but are written back unchanged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {

class KeyValueStore {
  public:
    explicit KeyValueStore(std::filesystem::path file);
    // The process-wide store at the default location.
    static KeyValueStore* getInstance();
    static std::filesystem::path defaultPath();
    // Replaces the process-wide store with one on `file` (tests, a --config option).
    static void resetInstance(std::filesystem::path file);

    [[nodiscard]] bool getBool(const std::string& key, bool fallback = false) const;
    [[nodiscard]] std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
    [[nodiscard]] std::string getString(const std::string& key,
                                        const std::string& fallback = {}) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, std::int32_t value);
    void setString(const std::string& key, const std::string& value);
    [[nodiscard]] bool contains(const std::string& key) const;
    [[nodiscard]] const std::filesystem::path& path() const { return file_; }
    // Saves now; false (and a log line) when the file cannot be written.
    bool flush();
    // Reads the file again (a restart, in tests).
    void reload();
    // Runs after every successful save, on the saving thread (the browser build writes the
    // settings folder to the browser's lasting storage from here). Empty: nothing runs.
    void setSavedCallback(std::function<void()> callback) { saved_ = std::move(callback); }

  private:
    using Value = std::variant<bool, std::int32_t, std::string>;
    // Stores the value and saves, unless it is already stored and the file is known to hold it.
    void set(const std::string& key, Value value);
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    // Entries of types this store does not read, as JSON text, written back on every save; a set of
    // the same key replaces them.
    std::map<std::string, std::string> foreign_;
    bool inSync_ = false;  // the file on disk holds exactly `values_` and `foreign_`
    std::function<void()> saved_;
};

}  // namespace engine
