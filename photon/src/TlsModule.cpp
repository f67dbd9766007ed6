#include "TlsModule.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace ExitGames::LoadBalancing::detail {
namespace {

// Any object of this binary: dladdr names the file it was loaded from.
const char kThisBinary = 0;

// The absolute, resolved path of the program or shared library this code is linked into; empty
// when it cannot be told.
std::string binaryHoldingThisCode() {
    Dl_info info{};
    void* extra = nullptr;
    if (dladdr1(&kThisBinary, &info, &extra, RTLD_DL_LINKMAP) == 0) return {};
    const auto* map = static_cast<const link_map*>(extra);
    // The program itself has no name in its link map (dladdr would give argv[0]); the kernel
    // knows its file exactly. A library loaded by a relative name is not trusted: that name would
    // be read against the current folder, which may have changed since.
    std::string path = "/proc/self/exe";
    if (map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        if (map->l_name[0] != '/') return {};
        path = map->l_name;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

// Loads `path` into `module`; false with `why` (naming the path) when it is not a usable module.
bool loadFrom(const std::string& path, TlsModule& module, std::string& why) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        why = path + ": not there";
        return false;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? std::string(error) : path + ": cannot be loaded";
        return false;
    }
    const auto interfaceOf =
        reinterpret_cast<TlsModuleInterfaceFunction>(::dlsym(handle, kTlsModuleInterfaceSymbol));
    const auto factory =
        reinterpret_cast<TlsModuleFactoryFunction>(::dlsym(handle, kTlsModuleFactorySymbol));
    if (interfaceOf == nullptr || factory == nullptr) {
        why = path + ": not a TLS module of this client (no " + kTlsModuleInterfaceSymbol +
              " and " + kTlsModuleFactorySymbol + ")";
        ::dlclose(handle);
        return false;
    }
    if (const int built = interfaceOf(); built != kTlsModuleInterface) {
        why = path + ": a module of interface " + std::to_string(built) + ", this client needs " +
              std::to_string(kTlsModuleInterface);
        ::dlclose(handle);
        return false;
    }
    module.makeLinks = factory;
    module.path = path;
    return true;  // the handle is kept: the module stays loaded
}

}  // namespace

std::vector<std::string> tlsModuleFolders() {
    std::vector<std::string> folders;
    const auto add = [&folders](const std::filesystem::path& folder) {
        std::string text = folder.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        if (text.empty()) return;
        for (const auto& known : folders)
            if (known == text) return;
        folders.push_back(std::move(text));
    };
    if (const std::string binary = binaryHoldingThisCode(); !binary.empty()) {
        const std::filesystem::path folder = std::filesystem::path(binary).parent_path();
        add(folder);
        add(folder / ".." / "lib" / "trelline");
    }
#ifdef TRELLINE_TLS_MODULE_BUILD_DIR
    add(TRELLINE_TLS_MODULE_BUILD_DIR);
#endif
    return folders;
}

TlsModule loadTlsModule(const std::vector<std::string>& folders) {
    TlsModule module;
    std::string tried;
    for (const auto& folder : folders) {
        std::string why;
        if (loadFrom(folder + "/" + kTlsModuleFileName, module, why)) return module;
        tried += (tried.empty() ? "" : "; ") + why;
    }
    module.error = std::string("the TLS module ") + kTlsModuleFileName + " cannot be loaded (" +
                   (tried.empty() ? "nowhere to look" : tried) + ")";
    return module;
}

const TlsModule& tlsModule() {
    static const TlsModule module = loadTlsModule(tlsModuleFolders());
    return module;
}

}  // namespace ExitGames::LoadBalancing::detail
