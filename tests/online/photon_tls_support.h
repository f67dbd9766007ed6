#pragma once
// What the TLS tests of the room client need: certificates made at test time with the openssl
// command (a test authority, server certificates signed by it for this machine's loopback, an
// expired one, one for another host name, a self-signed one), a TLS server (`openssl s_server`)
// as a child process, and the trust the client takes from $SSL_CERT_FILE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

#ifndef TRELLINE_OPENSSL
#error \
    "TRELLINE_OPENSSL is the openssl program's path (a build setting, see photon_server_tests.cmake)"
#endif

namespace tls_test {

// A server certificate and its key, as files.
struct KeyPair {
    std::string certificate;
    std::string key;
};

// The certificates of one test process, made once on first use in a scratch folder that goes
// when the process ends. Every server certificate but the self-signed one is signed by the test
// authority in `authority`, which nothing trusts unless a test says so.
class Certificates {
  public:
    static const Certificates& get() {
        static const Certificates made;
        return made;
    }

    std::string authority;  // the test authority's certificate
    KeyPair loopback;       // for IP 127.0.0.1, IP ::1 and DNS localhost, valid for 30 days
    KeyPair expired;        // the same names, expired a day ago
    KeyPair otherHost;      // for DNS rooms.example only
    KeyPair selfSigned;     // for this machine's loopback names, signed by itself

    ~Certificates() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;

  private:
    Certificates() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trelline-tls-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder for certificates");
        folder_ = pattern;
        const std::string loopbackNames = "IP:127.0.0.1,IP:::1,DNS:localhost";
        authority = file("authority.pem");
        openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                file("authority.key") + " -out " + authority +
                " -subj '/CN=Trelline Test Authority' -days 30"
                " -addext basicConstraints=critical,CA:TRUE"
                " -addext keyUsage=critical,keyCertSign,cRLSign");
        loopback = signedBy("loopback", loopbackNames, 30, 1);
        expired = signedBy("expired", loopbackNames, -1, 2);
        otherHost = signedBy("other-host", "DNS:rooms.example", 30, 3);
        selfSigned = {file("self-signed.pem"), file("self-signed.key")};
        openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                selfSigned.key + " -out " + selfSigned.certificate +
                " -subj /CN=localhost -days 30 -addext subjectAltName=" + loopbackNames);
    }

    [[nodiscard]] std::string file(const std::string& name) const {
        return (folder_ / name).string();
    }

    // A certificate for `names` (subjectAltName syntax) valid for `days` from now; a negative
    // number of days puts its end in the past.
    KeyPair signedBy(const std::string& name, const std::string& names, int days, int serial) {
        KeyPair pair{file(name + ".pem"), file(name + ".key")};
        const std::string extensions = file(name + ".ext");
        std::ofstream(extensions) << "subjectAltName=" << names
                                  << "\nbasicConstraints=CA:FALSE\n"
                                     "keyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n";
        openssl("req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                pair.key + " -out " + file(name + ".csr") + " -subj /CN=" + name);
        openssl("x509 -req -in " + file(name + ".csr") + " -CA " + authority + " -CAkey " +
                file("authority.key") + " -set_serial " + std::to_string(serial) + " -days " +
                std::to_string(days) + " -extfile " + extensions + " -out " + pair.certificate);
        return pair;
    }

    void openssl(const std::string& arguments) const {
        const std::string log = file("openssl.log");
        const std::string command =
            std::string(TRELLINE_OPENSSL) + " " + arguments + " >>" + log + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            throw std::runtime_error("failed: " + command + "\n" + text.str());
        }
    }

    std::filesystem::path folder_;
};

// Makes the room clients created in its lifetime trust exactly what `file` holds besides the
// system's store: OpenSSL reads $SSL_CERT_FILE when a client sets up its first wss:// link.
class TrustedAuthority {
  public:
    explicit TrustedAuthority(const std::string& file) {
        if (const char* old = std::getenv(kVariable)) previous_ = old;
        ::setenv(kVariable, file.c_str(), 1);
    }
    ~TrustedAuthority() {
        if (previous_)
            ::setenv(kVariable, previous_->c_str(), 1);
        else
            ::unsetenv(kVariable);
    }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

  private:
    static constexpr const char* kVariable = "SSL_CERT_FILE";
    std::optional<std::string> previous_;
};

// `openssl s_server` on a loopback port the system picks, answering every request with its
// status page (so a WebSocket handshake after the TLS one is declined). Extra arguments go on
// its command line (for example a second certificate picked by SNI).
class OpensslServer {
  public:
    OpensslServer(const KeyPair& pair, const std::vector<std::string>& extraArguments = {}) {
        std::vector<std::string> argv = {TRELLINE_OPENSSL, "s_server", "-accept",
                                         "127.0.0.1:0",    "-cert",    pair.certificate,
                                         "-key",           pair.key,   "-www"};
        argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const int failed =
            ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
        if (failed != 0) {
            pid_ = -1;
            throw std::runtime_error(std::string("cannot start openssl: ") + std::strerror(failed));
        }
        // It prints "ACCEPT 127.0.0.1:PORT" once it listens.
        const std::string line = readLineContaining("ACCEPT", std::chrono::seconds(10));
        const auto colon = line.rfind(':');
        if (colon == std::string::npos)
            throw std::runtime_error("openssl s_server did not say where it listens: '" + line +
                                     "'");
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }
    ~OpensslServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(stdout_);
    }
    OpensslServer(const OpensslServer&) = delete;
    OpensslServer& operator=(const OpensslServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    std::string readLineContaining(const std::string& part, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string line;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c = 0;
            if (::read(stdout_, &c, 1) != 1) break;
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.find(part) != std::string::npos) return line;
            line.clear();
        }
        return line;
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tls_test
