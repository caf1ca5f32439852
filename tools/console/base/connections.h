// Listening, naming and turning away connections: what the plug-in's port and the port for "send"
// share.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <asio.hpp>

#include "base/run_of_events.h"

namespace pantrix::tool {

std::string EndpointText(const asio::ip::tcp::endpoint& endpoint);
/// The peer's address, or "an unknown address".
std::string PeerText(const asio::ip::tcp::socket& socket);
/// The port an acceptor listens on, or "?".
std::string PortText(const asio::ip::tcp::acceptor& acceptor);

/// Binds and listens; on failure the acceptor stays closed and the error is returned.
asio::error_code Listen(asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp::endpoint& endpoint);

/// True for an accept error that lasts while its cause does (out of file handles or memory), so
/// that trying again at once would only fail again. A client that reset before it was accepted
/// says nothing about the console.
bool IsLastingAcceptError(const asio::error_code& error);

/// Connections that are being closed gently, counted so that a flood cannot keep many open.
struct Closing {
    std::size_t open = 0;
};

/// Closes a connection the console will not serve without losing `answer` on the way: what the
/// client has sent is read first, the answer written, the sending side shut down, and the socket
/// closed once the client has closed its end or a moment has passed. A socket closed with unread
/// data is reset, and a reset can make the client lose what it has not yet read.
void CloseGently(asio::ip::tcp::socket socket, const std::string& answer,
                 const std::shared_ptr<Closing>& closing);

}  // namespace pantrix::tool
