// The settings file: a JSON object of bools, 32-bit integers and texts, replaced atomically on
// every change so that a crash or power loss leaves either the previous or the new file.
#include "engine/key_value_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <pwd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/file_set_aside.h"
#include "engine/log.h"
#include "engine/whole_file.h"

namespace engine {

namespace {

constexpr const char* kTag = "KeyValueStore";
constexpr const char* kTempSuffix = ".tmp";

// Empty until getInstance or resetInstance makes the store. A static inside a function is built on
// first use, so the order in which source files are initialised does not matter.
std::unique_ptr<KeyValueStore>& instanceSlot() {
    static std::unique_ptr<KeyValueStore> instance;
    return instance;
}

// An empty HOME counts as unset. The user database comes next, and the current folder is the last
// resort.
std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return ".";
}

// Temporary files are named after the writing process, so two programs sharing the settings never
// write into each other's temporary file: ".settings.json.<pid>.tmp".
std::filesystem::path tempPathFor(const std::filesystem::path& file, long pid) {
    // The file lies beside the settings file because rename cannot cross file systems.
    return file.parent_path() /
           ("." + file.filename().string() + "." + std::to_string(pid) + kTempSuffix);
}

// Removes temporary files left by writers that were killed mid-save (their process is gone).
void removeStaleTempFiles(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than prefix and suffix together, or the length passed to substr
        // below would wrap. For settings.json, ".settings.json.4711.tmp" leaves "4711".
        if (name.size() <= prefix.size() + std::strlen(kTempSuffix) || name.rfind(prefix, 0) != 0 ||
            !name.ends_with(kTempSuffix)) {
            continue;
        }
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kTempSuffix));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // To kill, 0 means the caller's whole process group rather than one process. This
        // process's own file is left for flush to reuse.
        if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
        // Signal 0 sends nothing and only asks whether the process exists. EPERM means it lives
        // under another user, so only ESRCH allows the removal.
        if (kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

// write may take fewer bytes than offered, so the loop goes on from `done`, and a call interrupted
// by a signal is repeated. On false, errno still holds the cause for flush to report.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable; a failure here is not worth failing the save for.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<std::int32_t> asInt32(const nlohmann::json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // is_number_integer is true for unsigned numbers too, so these go first: read as int64,
    // 18446744073709551615 would turn into -1 and pass. Here 2147483647 passes and 2147483648
    // gives nullopt, as does a number with a decimal point, even 3.0.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kMax)) return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < kMin || number > kMax) return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    return std::nullopt;
}

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    reload();
}

// The default path is worked out on the first call only; a later change to the environment does
// not move the store.
KeyValueStore* KeyValueStore::getInstance() {
    std::unique_ptr<KeyValueStore>& slot = instanceSlot();
    if (!slot) slot = std::make_unique<KeyValueStore>(defaultPath());
    return slot.get();
}

// TRELLINE_CONFIG_DIR holds the file directly, while the other two places get a trelline folder.
// An empty variable counts as unset.
std::filesystem::path KeyValueStore::defaultPath() {
    const char* override = std::getenv("TRELLINE_CONFIG_DIR");
    if (override != nullptr && *override != '\0')
        return std::filesystem::path(override) / "settings.json";
    // XDG: a relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "trelline" / "settings.json";
    }
    return homeDirectory() / ".config" / "trelline" / "settings.json";
}

// The one store object is kept and pointed at the new file, so references to it stay valid.
void KeyValueStore::resetInstance(std::filesystem::path file) {
    std::unique_ptr<KeyValueStore>& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<KeyValueStore>(std::move(file));
        return;
    }
    // reload reads from file_, so the path must change first. The values of the old file are
    // dropped, while the saved_ callback stays and runs for the new file too.
    slot->file_ = std::move(file);
    slot->reload();
}

// A value of another type counts as absent: when the key holds the integer 1, the fallback is
// returned, not true.
bool KeyValueStore::getBool(const std::string& key, bool fallback) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const bool* value = std::get_if<bool>(&found->second);
    return value != nullptr ? *value : fallback;
}

std::int32_t KeyValueStore::getInt(const std::string& key, std::int32_t fallback) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const std::int32_t* value = std::get_if<std::int32_t>(&found->second);
    return value != nullptr ? *value : fallback;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& fallback) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const std::string* value = std::get_if<std::string>(&found->second);
    return value != nullptr ? *value : fallback;
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    set(key, value);
}
void KeyValueStore::setInt(const std::string& key, std::int32_t value) {
    set(key, value);
}
void KeyValueStore::setString(const std::string& key, const std::string& value) {
    set(key, value);
}

// Looks at the key alone, so it can be true while a getter for another type returns its fallback.
// Entries kept in foreign_ do not count.
bool KeyValueStore::contains(const std::string& key) const {
    return values_.count(key) != 0;
}

void KeyValueStore::set(const std::string& key, Value value) {
    const auto found = values_.find(key);
    // An unchanged value costs no write, but only while the file matches memory. After a failed
    // save, setting the same value again tries once more.
    if (found != values_.end() && found->second == value && inSync_) return;
    values_[key] = std::move(value);
    // The new value takes the place of an entry that was kept only as text.
    foreign_.erase(key);
    flush();
}

// Writes the whole document to a temporary file, then renames it over the old one. On false the
// new values stay in memory and inSync_ is false, so the next set tries again.
bool KeyValueStore::flush() {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, text] : foreign_) {
        // reload made these texts with dump, so they parse again, and an array or null outlives a
        // save although no getter returns it.
        document[key] = nlohmann::json::parse(text, nullptr, false);
    }
    for (const auto& entry : values_) {
        std::visit([&document, &entry](const auto& v) { document[entry.first] = v; }, entry.second);
    }
    // Invalid UTF-8 in a text is written with replacement characters rather than failing the save.
    const std::string bytes =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
    std::error_code folderError;
    // An error is not reported here: if the folder is still missing, the open below fails and
    // gives the reason.
    std::filesystem::create_directories(folder, folderError);
    const std::filesystem::path temp = tempPathFor(file_, static_cast<long>(getpid()));

    // The error code is a parameter because the cleanup between a failure and its report may
    // change errno.
    auto fail = [&](const std::string& what, int code) {
        logError(kTag, "cannot save settings to '" + file_.string() + "': " + what + ": " +
                           std::strerror(code));
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        inSync_ = false;
        return false;
    };

    // O_TRUNC empties a file left by an earlier process with the same id. A new file gets mode
    // 0600, readable and writable by its owner only, and keeps it through the rename.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create '" + temp.string() + "'", errno);
    if (!writeAll(fd, bytes)) {
        const int code = errno;
        ::close(fd);
        return fail("write failed", code);
    }
    // The data must be on disk before the rename makes it the settings file.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return fail("fsync failed", code);
    }
    // Some file systems report a write error only at close, so this too must succeed before the
    // rename.
    if (::close(fd) != 0) return fail("close failed", errno);
    if (::rename(temp.c_str(), file_.c_str()) != 0) return fail("rename failed", errno);
    syncFolder(folder);
    inSync_ = true;
    // Runs after inSync_ is set, so a callback that sets an unchanged value returns at once
    // instead of saving again.
    if (saved_) saved_();
    return true;
}

// Replaces what is in memory with what the file holds. The early returns leave the store empty
// with inSync_ false, so getters give their fallbacks.
void KeyValueStore::reload() {
    values_.clear();
    foreign_.clear();
    inSync_ = false;
    removeStaleTempFiles(file_);

    std::string text;
    const WholeFileStatus read = readWholeFile(file_.string(), text);
    if (read == WholeFileStatus::Missing) return;  // first start: defaults, nothing to say
    if (read != WholeFileStatus::Read) {
        logWarning(kTag, "cannot read settings file '" + file_.string() + "'; using defaults");
        return;
    }
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        // Moved now, because the next change would rename a new file over it.
        const std::optional<std::filesystem::path> kept = setFileAside(file_);
        logWarning(kTag, "settings file '" + file_.string() +
                             "' is corrupt (expected a JSON object of settings); using defaults; " +
                             (kept ? "the old file is kept as '" + kept->string() + "'"
                                   : std::string("it could not be moved aside, the next change "
                                                 "replaces it")));
        return;
    }
    std::vector<std::string> skipped;
    for (const auto& [key, value] : document.items()) {
        // A fraction, a number beyond 32 bits, null, an array or an object passes all three tests
        // and ends up in foreign_.
        if (value.is_boolean()) {
            values_.emplace(key, value.get<bool>());
        } else if (const std::optional<std::int32_t> number = asInt32(value)) {
            values_.emplace(key, *number);
        } else if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else {
            foreign_.emplace(key,
                             value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            skipped.push_back(key);
        }
    }
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& name : skipped) names += (names.empty() ? "'" : ", '") + name + "'";
        logWarning(kTag, "settings file '" + file_.string() + "': ignored " +
                             std::to_string(skipped.size()) +
                             " entries that are not a bool, 32-bit integer or text (kept in the "
                             "file as they are): " +
                             names);
    }
    // Skipped entries do not spoil this, since flush writes them back.
    inSync_ = true;
}

}  // namespace engine
