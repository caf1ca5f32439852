// The page's server: one built-in page, its push stream of the page state, and its actions, on a
// thread of its own so that no browser can hold up the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console_options.h"
#include "web/page_state.h"

namespace pantrix::tool {

struct WebOptions {
    std::uint16_t port = 50384;  // 0 picks a free port (tests)
    bool lan = false;            // listen on every interface, for a phone on the same network
    std::size_t pages = 8;       // open push streams at most
    std::size_t connections = 32;
    std::string token;  // the page's token; a new one when empty
};

/// The commands the page may give; anything else is refused before the console sees it.
bool IsPageCommand(const std::string& line);

class WebServer {
  public:
    explicit WebServer(const WebOptions& options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    /// Binds the port; returns what went wrong, or nothing.
    std::string Listen();
    /// The lines the console prints: the address with the token on a line of its own.
    std::vector<std::string> AddressLines() const;
    /// The address's QR code, a row of modules per string ('1' dark); see QrRows.
    std::vector<std::string> AddressCode() const;
    /// Starts serving on a thread of its own.
    void Serve(ConsoleDoor door);
    /// From the console's thread: each report and the link's state. A `quiet` report (the answer
    /// to a refresh the page repeats by itself) updates the page but is not listed in "Reports".
    void Report(const std::string& text, const std::string& time, bool quiet = false);
    void Link(LinkState link);
    /// From the console's thread: what became of an action the page asked for.
    void Settled(std::uint64_t action, bool sent);
    /// Stops serving and joins the thread.
    void Stop();

    struct Impl;  // the server's state, on its thread

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pantrix::tool
