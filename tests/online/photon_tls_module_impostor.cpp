// Stand-ins for the TLS module that the room client's loader must refuse: built once with the
// module's entry points but another interface number, and once without them.
#include <string>

#ifdef IMPOSTOR_WITH_ENTRY_POINTS
extern "C" __attribute__((visibility("default"))) int trelline_tls_interface() {
    return 999;
}
extern "C" __attribute__((visibility("default"))) void* trelline_tls_make_links(
    std::string& error) {
    error = "an impostor makes no links";
    return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int trelline_tls_impostor_only() {
    return 0;
}
#endif
