#include "base/connections.h"

#include <array>
#include <sstream>
#include <system_error>

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

// How long a turned-away client gets to read the answer and close its end.
constexpr std::chrono::milliseconds kCloseTime{500};
// Beyond this many being closed gently, more are closed at once: a flood must not use up the
// file handles the plug-in's connection needs.
constexpr std::size_t kMostClosing = 64;
// What is read of a turned-away client's request before its answer; a "send" request is
// shorter.
constexpr std::size_t kMostDrained = 16 * 1024;

struct GentleClose {
    GentleClose(tcp::socket s, std::shared_ptr<Closing> c)
        : socket(std::move(s)), timer(socket.get_executor()), closing(std::move(c)) {
        ++closing->open;
    }
    ~GentleClose() { --closing->open; }
    GentleClose(const GentleClose&) = delete;
    GentleClose& operator=(const GentleClose&) = delete;

    void Close() {
        asio::error_code ignored;
        timer.cancel();
        socket.close(ignored);
    }

    tcp::socket socket;
    asio::steady_timer timer;
    std::shared_ptr<Closing> closing;
    std::array<char, 512> scratch{};
};

void DrainUntilClosed(const std::shared_ptr<GentleClose>& gentle) {
    gentle->socket.async_read_some(asio::buffer(gentle->scratch),
                                   [gentle](const asio::error_code& error, std::size_t) {
                                       if (error) {
                                           gentle->Close();
                                       } else {
                                           DrainUntilClosed(gentle);
                                       }
                                   });
}

}  // namespace

std::string EndpointText(const tcp::endpoint& endpoint) {
    std::ostringstream text;
    text << endpoint;
    return text.str();
}

std::string PeerText(const tcp::socket& socket) {
    asio::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    return error ? std::string("an unknown address") : EndpointText(peer);
}

std::string PortText(const tcp::acceptor& acceptor) {
    asio::error_code error;
    const tcp::endpoint local = acceptor.local_endpoint(error);
    return error ? std::string("?") : std::to_string(local.port());
}

asio::error_code Listen(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    asio::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        return error;
    }
#if !defined(_WIN32)
    // Lets a restarted console take its port while old connections linger in TIME_WAIT. On
    // Windows the same option would let a second console steal a port that is in use.
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
    acceptor.bind(endpoint, error);
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        asio::error_code ignored;
        acceptor.close(ignored);
    }
    return error;
}

bool IsLastingAcceptError(const asio::error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error == std::errc::too_many_files_open_in_system ||
           error == std::errc::not_enough_memory;
}

void CloseGently(tcp::socket socket, const std::string& answer,
                 const std::shared_ptr<Closing>& closing) {
    asio::error_code ignored;
    socket.non_blocking(true, ignored);
    std::array<char, 4096> scratch{};
    for (std::size_t drained = 0; drained < kMostDrained;) {
        asio::error_code error;
        const std::size_t length = socket.read_some(asio::buffer(scratch), error);
        if (error || length == 0) {
            break;
        }
        drained += length;
    }
    if (!answer.empty()) {
        // Fits in the empty buffer of a new socket, so it never has to wait.
        socket.write_some(asio::buffer(answer), ignored);
    }
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    if (closing->open >= kMostClosing) {
        socket.close(ignored);
        return;
    }
    auto gentle = std::make_shared<GentleClose>(std::move(socket), closing);
    gentle->timer.expires_after(kCloseTime);
    gentle->timer.async_wait([gentle](const asio::error_code& error) {
        if (!error) {
            gentle->Close();
        }
    });
    DrainUntilClosed(gentle);
}

}  // namespace pantrix::tool
