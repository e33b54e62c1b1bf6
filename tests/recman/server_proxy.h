// A relay on a Unix socket of its own in front of the test server, so that a
// test can make the server stop answering (Freeze) or go away (Stop)
// without touching the real one. It serves a connection string of the form
// scripts/pg-cluster.sh gives ("host=DIR dbname=... user=...").
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace recman_test {

// Relays a client's connection, made to a socket in a fresh temporary directory, to the socket of
// the same name in the target directory, on one background thread. The constructor splits the
// connection string, binds the listener and starts the thread, and Server() then gives the relay's
// directory as host. Freeze and Stop only set atomic flags and write a byte to a wake pipe, so the
// thread's poll returns at once rather than after its one-second timeout. Stop joins the thread
// before closing the pipe, and the destructor calls Stop.
class ServerProxy {
  public:
    explicit ServerProxy(const std::string& server) {
        std::istringstream words(server);
        // Port 5432 is taken when the string names none; every other word, such as "dbname=x", is
        // kept in rest_ with a leading space.
        std::string word, port = "5432";
        while (words >> word) {
            if (word.rfind("host=", 0) == 0) {
                target_dir_ = word.substr(5);
            } else if (word.rfind("port=", 0) == 0) {
                port = word.substr(5);
            } else {
                rest_ += " " + word;
            }
        }
        char dir[] = "/tmp/recman-proxy.XXXXXX";
        // If mkdtemp fails, dir_ stays empty and no thread starts, so Stop returns at once.
        if (::mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        // The same name is used under both directories, e.g. port 5432 gives "/.s.PGSQL.5432";
        // rest_ gets the port so that clients look for that name.
        socket_name_ = "/.s.PGSQL." + port;
        rest_ += " port=" + port;
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(dir_ + socket_name_);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::pipe(wake_) != 0) {
            // If bind, listen or pipe fails, no thread starts and nothing accepts connections on
            // the relay's socket.
            return;
        }
        thread_ = std::thread([this] { Relay(); });
    }
    ~ServerProxy() {
        Stop();
        std::filesystem::remove_all(dir_);
    }
    ServerProxy(const ServerProxy&) = delete;
    ServerProxy& operator=(const ServerProxy&) = delete;

    // The connection string that reaches the server through the relay.
    std::string Server() const { return "host=" + dir_ + rest_; }

    // Frozen, the relay passes no byte either way and takes no connection;
    // the connections stay open.
    void Freeze(bool frozen) {
        frozen_ = frozen;
        Wake();
    }

    // Closes every connection and the socket: the server is gone.
    void Stop() {
        // A second call, or a call after a failed constructor, returns here.
        if (!thread_.joinable()) return;
        stopping_ = true;
        Wake();
        thread_.join();
        ::unlink((dir_ + socket_name_).c_str());
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

  private:
    static sockaddr_un Address(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }
    void Wake() {
        if (wake_[1] >= 0) (void)!::write(wake_[1], "w", 1);
    }
    void Relay() {
        std::vector<std::pair<int, int>> pairs;  // client, server
        while (!stopping_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
            // frozen_ is read once per round, so the layout of fds and the count in polled agree.
            const bool relaying = !frozen_;
            const std::size_t polled = relaying ? pairs.size() : 0;
            if (relaying) {
                fds.push_back({listener_, POLLIN, 0});
                for (const auto& [client, server] : pairs) {
                    fds.push_back({client, POLLIN, 0});
                    fds.push_back({server, POLLIN, 0});
                }
            }
            // On a timeout or an error the loop goes round again and checks stopping_.
            if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
            // While frozen, only the wake pipe is polled; its bytes are drained and the loop
            // restarts to rebuild fds.
            if ((fds[0].revents & POLLIN) || !relaying) {
                char drain[64];
                (void)!::read(wake_[0], drain, sizeof drain);
                continue;
            }
            // fds[1] is the listener; if the onward connect fails, both ends are closed, so the
            // client finds the server gone at once.
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un address = Address(target_dir_ + socket_name_);
                if (client >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&address),
                                             sizeof address) == 0) {
                    pairs.emplace_back(client, server);
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
            // Only the pairs polled: one accepted just now has no entry yet.
            for (std::size_t i = 0; i < polled; ++i) {
                // Pair i sits at fds[2+2i] for the client and fds[3+2i] for the server, e.g. pair
                // 1 at 4 and 5.
                const short from_client = fds[2 + 2 * i].revents;
                const short from_server = fds[3 + 2 * i].revents;
                auto& [client, server] = pairs[i];
                // Any event, a hangup included, leads to a read; end of stream or an error closes
                // both sides, which are marked -1 and removed below.
                if ((from_client && !Pass(client, server)) ||
                    (from_server && !Pass(server, client))) {
                    ::close(client);
                    ::close(server);
                    client = server = -1;
                }
            }
            std::erase_if(pairs, [](const auto& p) { return p.first < 0; });
        }
        for (const auto& [client, server] : pairs) {
            ::close(client);
            ::close(server);
        }
        ::close(listener_);
    }
    // Moves one read of up to 64 KiB, looping over partial writes; false means either side has
    // failed or closed.
    static bool Pass(int from, int to) {
        char buffer[65536];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = ::write(to, buffer + sent, static_cast<std::size_t>(n - sent));
            if (w <= 0) return false;
            sent += w;
        }
        return true;
    }

    std::string target_dir_, dir_, socket_name_, rest_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> frozen_{false}, stopping_{false};
    std::thread thread_;
};

}  // namespace recman_test
