#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Log.h"

namespace trelline::server {

// Serves the files of one folder over HTTP/1.1, so one trelline-server hosts the browser version
// of the game beside its rooms (--web-root). Plain files only: GET and HEAD (405 for any other
// method), no listing, nothing outside the folder (WebPath.h says which targets name which
// file), the content type by extension (WebContentType.h). A request is bounded: its header to
// kMaxHeaderBytes (431 past it), no body (413), its target to kMaxWebTarget bytes (414), and it
// must arrive whole within 15 s of the connection's last answer (or of its start); a
// connection stays open between requests for at most that long. At most kMaxConnections at
// once; more are closed at once. It runs on a thread of its own, apart from the rooms' loops.
class WebRoot {
  public:
    static constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
    static constexpr int kMaxConnections = 256;

    // `log` must outlive this object.
    WebRoot(std::filesystem::path folder, Log& log);
    ~WebRoot();  // stops if running
    WebRoot(const WebRoot&) = delete;
    WebRoot& operator=(const WebRoot&) = delete;

    // Binds `address`:`port` (0: any free port), starts the thread and returns the port in use.
    // Throws std::runtime_error with a readable message when the folder is not one or the
    // address cannot be used.
    std::uint16_t start(const std::string& address, std::uint16_t port);
    // Closes the listening socket and every connection, then ends the thread. Safe to call twice.
    void stop();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace trelline::server
