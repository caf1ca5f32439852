// A console program stand-in for tests: a TCP server on 127.0.0.1 with an ephemeral port, built
// on BSD sockets or Winsock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loopback {

class Server {
  public:
    // Bound to 127.0.0.1 on a free port; connections are refused until Listen().
    explicit Server(bool listening = true);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t Port() const { return port_; }
    void Listen();

    // Takes the connection that is waiting (waits up to 30 s); false when none came.
    bool Accept();
    // True when a connection is waiting to be accepted, without waiting for one.
    bool ConnectionPending();

    // Reads until `count` bytes have come, the peer closes or 30 s pass.
    std::string Read(std::size_t count);
    // True when bytes are waiting from the accepted peer right now.
    bool BytesPending();

    void Send(std::string_view bytes);
    // Closes the accepted connection.
    void CloseClient();

  private:
    std::uint64_t listener_;
    std::uint64_t client_;
    std::uint16_t port_ = 0;
};

// The sockets the process holds open now.
std::size_t OpenSockets();

// True when the socket has bytes (or an end) to read within `milliseconds`.
bool WaitReadable(std::uint64_t socket, int milliseconds);

}  // namespace loopback
