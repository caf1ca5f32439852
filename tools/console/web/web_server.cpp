#include "web/web_server.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/run_of_events.h"
#include "web/address_code.h"
#include "web/page.h"
#include "web/request_rules.h"

namespace pantrix::tool {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// A request must arrive whole within this; an answer or an event must be taken within this.
constexpr auto kReadLimit = std::chrono::seconds(10);
// The first request of a connection, before it has shown the token, must arrive within this, so
// that connections without the token never hold places for long.
constexpr auto kFirstRequestLimit = std::chrono::seconds(3);
// A setout's name as the plug-in takes it.
constexpr std::size_t kMaxNameBytes = 39;
constexpr auto kWriteLimit = std::chrono::seconds(10);
// A comment on every stream now and then finds the pages that have gone without a word.
constexpr auto kPingEvery = std::chrono::seconds(15);
constexpr std::size_t kHeaderLimit = 8192;
constexpr int kStreamBuffer = 64 * 1024;
// Printed in the address when this computer's network address cannot be found.
constexpr std::string_view kUnknownAddress = "THIS-COMPUTERS-ADDRESS";

constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

bool IsSetoutArgument(std::string_view text) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != text.npos ||
        (text.size() == 2 && text[0] == '0')) {
        return false;
    }
    return std::stoi(std::string(text)) <= 79;
}

// A name the plug-in keeps as given: 1 to 39 bytes, no control characters, no blank at either
// end (the console would trim it).
bool IsSetoutName(std::string_view text) {
    if (text.empty() || text.size() > kMaxNameBytes || text.front() == ' ' || text.back() == ' ') {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// "N" or "N NAME" after the verb; a name only where `name` allows it, always where it needs one.
bool IsSetoutAndName(std::string_view text, bool nameAllowed, bool nameNeeded) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return !nameNeeded && IsSetoutArgument(text);
    }
    return nameAllowed && IsSetoutArgument(text.substr(0, blank)) &&
           IsSetoutName(text.substr(blank + 1));
}

}  // namespace

bool IsPageCommand(const std::string& line) {
    const std::string_view text = line;
    if (text == "list" || text == "undo" || text == "default" || text == "reload" ||
        text == "refill" || text == "pantrix camp here" || text == "pantrix where") {
        return true;
    }
    if (text.starts_with("pantrix save ")) {
        return IsSetoutAndName(text.substr(13), true, false);
    }
    if (text.starts_with("pantrix rename ")) {
        return IsSetoutAndName(text.substr(15), true, true);
    }
    for (std::string_view verb : {std::string_view("set "), std::string_view("preview ")}) {
        if (text.starts_with(verb)) {
            return IsSetoutArgument(text.substr(verb.size()));
        }
    }
    return false;
}

class Session;

struct WebServer::Impl {
    explicit Impl(const WebOptions& webOptions) : options(webOptions) {}

    void Accept();
    /// Room for one more connection: when every place is taken, the oldest connection that has
    /// not shown the token gives its place up. False when every place holds a page's.
    bool MakeRoom();
    /// After an internal error: every push stream is closed, so no page waits on one that is
    /// stuck; the browsers connect again and get the whole state.
    void CloseStreams();
    void Status(const std::string& text);
    void Broadcast();
    void Ping();
    bool PagesFull();
    void Shutdown();

    WebOptions options;
    RequestRules rules;
    ConsoleDoor door;
    PageState state;
    // Every session, open or not, so that stopping can close them all.
    std::set<Session*> sessions;
    std::uint64_t sessionsMade = 0;
    std::uint64_t nextAction = 0;
    RunOfEvents turnedAway{std::chrono::seconds(10)};
    RunOfEvents madeRoom{std::chrono::seconds(10)};
    std::string listenAddress;
    std::string address;            // the printed one, token included
    std::vector<std::string> code;  // its QR code
    bool stopping = false;
    // Before everything that holds a socket or a timer of it, and after what its sessions use:
    // members go in reverse order, so the sockets close while their context still stands, and a
    // handler it drops at the end finds the members above alive.
    net::io_context context{1};
    tcp::acceptor acceptor{context};
    net::steady_timer ping{context};
    net::steady_timer retry{context};
    // The open push streams; they are held here, since no read or write holds an idle one.
    std::vector<std::shared_ptr<Session>> streams;
    // Actions handed to the console, by id, until it says what became of them.
    std::map<std::uint64_t, std::shared_ptr<Session>> handed;
    std::thread thread;
};

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(WebServer::Impl& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), born_(++server.sessionsMade) {
        server_.sessions.insert(this);
    }
    ~Session() { server_.sessions.erase(this); }

    void Read();
    /// The page state has changed: a push stream sends it once its last event is out, all
    /// changes meanwhile in one event, so that a slow page costs one event in flight.
    void Changed();
    /// A comment on an idle push stream, which finds pages that have gone without a word.
    void Ping();
    bool Closed() const { return closed_; }
    /// A request on it had the token.
    bool Proven() const { return proven_; }
    std::uint64_t Born() const { return born_; }
    void Respond(http::status status, std::string body, std::string_view type = "text/plain");
    void Close();

  private:
    std::string PhoneJson() const;
    void OnRead(beast::error_code error);
    void Serve(const RequestVerdict& verdict);
    void StartStream();
    void Watch();
    void Write(std::string event);

    WebServer::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    unsigned version_ = 11;
    bool keepAlive_ = false;
    bool setCookie_ = false;
    bool headerSent_ = false;
    bool writing_ = false;
    bool changed_ = false;  // since the event in flight was made
    bool closed_ = false;
    bool proven_ = false;
    std::uint64_t born_ = 0;
    std::uint64_t seenSeq_ = 0;       // the last report sent
    std::string sending_;             // the event in flight
    std::array<char, 512> unread_{};  // what a page sends on its push stream, dropped
};

void Session::Read() {
    parser_.emplace();
    parser_->body_limit(kMaxBodyBytes);
    parser_->header_limit(kHeaderLimit);
    stream_.expires_after(proven_ ? kReadLimit : kFirstRequestLimit);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
}

void Session::OnRead(beast::error_code error) {
    if (error == http::error::body_limit) {
        keepAlive_ = false;
        Respond(http::status::payload_too_large, "body too large\n");
        return;
    }
    if (error) {
        Close();  // the client went, took too long, or sent no HTTP
        return;
    }
    const auto& request = parser_->get();
    setCookie_ = false;  // only for the answer to a request that brought the token
    version_ = request.version();
    keepAlive_ = request.keep_alive();
    const auto header = [&request](http::field field) {
        const auto found = request.find(field);
        return found == request.end()
                   ? std::string_view()
                   : std::string_view(found->value().data(), found->value().size());
    };
    const RequestFacts facts{
        std::string_view(request.method_string().data(), request.method_string().size()),
        std::string_view(request.target().data(), request.target().size()),
        header(http::field::host),
        header(http::field::origin),
        header(http::field::cookie),
        request.body().size()};
    const RequestVerdict verdict = CheckRequest(facts, server_.rules);
    if (verdict.status != 200) {
        // Answered and closed: a request without the token holds no place for another.
        keepAlive_ = false;
        Respond(static_cast<http::status>(verdict.status), verdict.reason + "\n");
        return;
    }
    Serve(verdict);
}

void Session::Serve(const RequestVerdict& verdict) {
    if (server_.stopping) {
        Close();
        return;
    }
    proven_ = true;
    setCookie_ = verdict.tokenInQuery;
    switch (verdict.route) {
        case Route::Page:
            Respond(http::status::ok, std::string(PageHtml()), "text/html; charset=utf-8");
            return;
        case Route::Events:
            if (server_.PagesFull()) {
                keepAlive_ = false;
                Respond(http::status::service_unavailable,
                        "too many pages open: close one and reload\n");
                return;
            }
            StartStream();
            return;
        case Route::Phone:
            Respond(http::status::ok, PhoneJson(), "application/json");
            return;
        case Route::Action:
            break;
    }
    std::string line = parser_->get().body();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (!IsPageCommand(line)) {
        Respond(http::status::bad_request, "not a command of the page\n");
        return;
    }
    // The console answers on its own thread; this session waits here for it, by id, so that only
    // this thread ever holds or drops it.
    const std::uint64_t id = ++server_.nextAction;
    server_.handed[id] = shared_from_this();
    WebServer::Impl* server = &server_;
    server_.door.post([server, id, line, quiet = verdict.refresh] {
        std::string refusal = server->door.hand(line, id, quiet);
        net::post(server->context, [server, id, refusal = std::move(refusal)] {
            const auto found = server->handed.find(id);
            if (found == server->handed.end()) {
                return;
            }
            const std::shared_ptr<Session> session = std::move(found->second);
            server->handed.erase(found);
            if (refusal.empty()) {
                // It waits its turn; the page state says once it has gone to the plug-in.
                session->Respond(http::status::accepted, "waiting " + std::to_string(id) + "\n");
            } else {
                session->Respond(http::status::conflict, refusal + "\n");
            }
        });
    });
}

// What the page shows under "Open on your phone": the address that reaches this computer from
// the network, and its code. Without --web-lan a phone cannot reach the page, so no code.
std::string Session::PhoneJson() const {
    nlohmann::json phone = {{"lan", server_.options.lan}, {"address", server_.address}};
    phone["code"] = server_.options.lan && server_.listenAddress != kUnknownAddress
                        ? nlohmann::json(server_.code)
                        : nlohmann::json::array();
    return phone.dump();
}

void Session::Respond(http::status status, std::string body, std::string_view type) {
    auto response = std::make_shared<http::response<http::string_body>>(status, version_);
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->set("Content-Security-Policy", kPolicy);
    response->set("X-Content-Type-Options", "nosniff");
    response->set("X-Frame-Options", "DENY");
    response->set("Referrer-Policy", "no-referrer");
    if (setCookie_) {
        // Kept for long: the page takes the token out of its address once it has the cookie,
        // so a bookmark made then works through the cookie alone.
        response->set(http::field::set_cookie,
                      std::string(kTokenCookie) + "=" + server_.rules.token +
                          "; Path=/; Max-Age=34560000; HttpOnly; SameSite=Strict");
    }
    response->body() = std::move(body);
    response->keep_alive(keepAlive_);
    response->prepare_payload();
    stream_.expires_after(kWriteLimit);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                          if (error || response->need_eof()) {
                              self->Close();
                          } else {
                              self->Read();
                          }
                      });
}

void Session::StartStream() {
    // A small send buffer: a page that stops reading is found out after little data, and costs
    // little memory meanwhile.
    beast::error_code ignored;
    stream_.socket().set_option(net::socket_base::send_buffer_size(kStreamBuffer), ignored);
    server_.streams.push_back(shared_from_this());
    Watch();
    auto header = std::make_shared<http::response<http::empty_body>>(http::status::ok, version_);
    header->set(http::field::content_type, "text/event-stream");
    header->set(http::field::cache_control, "no-store");
    header->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*header);
    stream_.expires_after(kWriteLimit);
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), header, serializer](beast::error_code error, std::size_t) {
            if (error) {
                self->Close();
                return;
            }
            self->headerSent_ = true;
            self->changed_ = true;  // the whole state first
            self->Changed();
        });
}

void Session::Watch() {
    // A page sends nothing on its push stream, so a read ends only when it goes: its place is
    // free at once, not when a write to it fails at last. On the socket itself, so that the
    // stream's time limits stay its writes'.
    stream_.socket().async_read_some(
        net::buffer(unread_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error || self->closed_) {
                self->Close();
                self->server_.PagesFull();  // drops it
                return;
            }
            self->Watch();
        });
}

void Session::Changed() {
    changed_ = true;
    if (closed_ || writing_ || !headerSent_) {
        return;  // sent once the event in flight is out
    }
    changed_ = false;
    const nlohmann::json page = server_.state.ToJson(seenSeq_);
    seenSeq_ = server_.state.LastSeq();
    Write("data: " + page.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n");
}

void Session::Ping() {
    if (!closed_ && !writing_ && headerSent_) {
        Write(": ping\n\n");
    }
}

void Session::Write(std::string event) {
    writing_ = true;
    sending_ = std::move(event);
    // A page that takes no event for this long is dropped; its browser connects again.
    stream_.expires_after(kWriteLimit);
    net::async_write(stream_, http::make_chunk(net::buffer(sending_)),
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->writing_ = false;
                         if (error || self->closed_) {
                             self->Close();
                             return;
                         }
                         self->stream_.expires_never();
                         if (self->changed_) {
                             self->Changed();
                         }
                     });
}

void Session::Close() {
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

void WebServer::Impl::Status(const std::string& text) {
    door.post([door = door, text] { door.status(text); });
}

bool WebServer::Impl::PagesFull() {
    std::erase_if(streams,
                  [](const std::shared_ptr<Session>& session) { return session->Closed(); });
    return streams.size() >= options.pages;
}

void WebServer::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || stopping) {
            return;
        }
        if (error) {
            // Out of handles, most likely: wait a moment rather than spin.
            retry.expires_after(std::chrono::seconds(1));
            retry.async_wait([this](beast::error_code waited) {
                if (!waited && !stopping) {
                    Accept();
                }
            });
            return;
        }
        if (!MakeRoom()) {
            if (turnedAway.Starts(std::chrono::steady_clock::now())) {
                beast::error_code ignored;
                const auto peer = socket.remote_endpoint(ignored);
                Status("Web page: turning away connections from " +
                       (ignored ? std::string("an unknown address") : peer.address().to_string()) +
                       ": more than " + std::to_string(options.connections) +
                       " at once. More are turned away without a line each.");
            }
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            std::make_shared<Session>(*this, std::move(socket))->Read();
        }
        Accept();
    });
}

bool WebServer::Impl::MakeRoom() {
    std::size_t open = 0;
    Session* oldest = nullptr;
    for (Session* session : sessions) {
        if (session->Closed()) {
            continue;  // its handlers are still to run; it holds no place
        }
        ++open;
        if (!session->Proven() && (oldest == nullptr || session->Born() < oldest->Born())) {
            oldest = session;
        }
    }
    if (open < options.connections) {
        return true;
    }
    if (oldest == nullptr) {
        return false;
    }
    if (madeRoom.Starts(std::chrono::steady_clock::now())) {
        Status("Web page: more than " + std::to_string(options.connections) +
               " connections at once: closing the oldest that have not shown the token, to keep "
               "places for the page. More are closed without a line each.");
    }
    oldest->Close();
    return true;
}

void WebServer::Impl::CloseStreams() {
    for (const std::shared_ptr<Session>& session : std::vector(streams)) {
        session->Close();
    }
    streams.clear();
}

void WebServer::Impl::Shutdown() {
    // Every socket and timer closed here, on this thread, ends the handlers that wait on them,
    // and the thread with them once it runs out of work: nothing is left for the context to drop
    // at the end.
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    ping.cancel();
    retry.cancel();
    for (Session* session : std::vector(sessions.begin(), sessions.end())) {
        session->Close();
    }
    streams.clear();
    handed.clear();
}

void WebServer::Impl::Broadcast() {
    PagesFull();  // drops the streams that have ended
    for (const std::shared_ptr<Session>& session : std::vector(streams)) {
        session->Changed();
    }
}

void WebServer::Impl::Ping() {
    ping.expires_after(kPingEvery);
    ping.async_wait([this](beast::error_code error) {
        if (error || stopping) {
            return;
        }
        PagesFull();
        for (const std::shared_ptr<Session>& session : std::vector(streams)) {
            session->Ping();
        }
        Ping();
    });
}

WebServer::WebServer(const WebOptions& options) : impl_(std::make_unique<Impl>(options)) {
    impl_->rules.lan = options.lan;
    impl_->rules.token = options.token.empty() ? NewToken() : options.token;
}

WebServer::~WebServer() {
    Stop();
}

std::string WebServer::Listen() {
    Impl& impl = *impl_;
    const tcp::endpoint endpoint(impl.options.lan
                                     ? net::ip::address(net::ip::address_v4::any())
                                     : net::ip::address(net::ip::address_v4::loopback()),
                                 impl.options.port);
    beast::error_code error;
    impl.acceptor.open(endpoint.protocol(), error);
#if !defined(_WIN32)
    // The address stays the same from run to run, so a restarted console must take its port
    // while the pages' old connections linger in TIME_WAIT, as Listen in base/connections.cpp
    // does for the other ports (on Windows the option would let a second console steal it).
    if (!error) {
        impl.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    }
#endif
    if (!error) {
        impl.acceptor.bind(endpoint, error);
    }
    if (!error) {
        impl.acceptor.listen(net::socket_base::max_listen_connections, error);
    }
    if (error) {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
        if (error == net::error::address_in_use || error == net::error::access_denied) {
            return "Port " + std::to_string(impl.options.port) +
                   " for the web page is already in use: is another pantrix-console running? "
                   "Close it, or choose another with --web PORT.";
        }
        return "Cannot listen for the web page on port " + std::to_string(impl.options.port) +
               ": " + error.message();
    }
    impl.rules.port = impl.acceptor.local_endpoint(error).port();
    impl.listenAddress = "127.0.0.1";
    if (impl.options.lan) {
        // The address this machine would use towards other machines; connecting a UDP socket
        // sends nothing.
        net::ip::udp::socket probe(impl.context);
        probe.open(net::ip::udp::v4(), error);
        if (!error) {
            probe.connect({net::ip::make_address("192.0.2.1"), 9}, error);
        }
        const auto local = error ? net::ip::udp::endpoint() : probe.local_endpoint(error);
        impl.listenAddress = !error && !local.address().is_unspecified()
                                 ? local.address().to_string()
                                 : std::string(kUnknownAddress);
    }
    impl.address = "http://" + impl.listenAddress + ":" + std::to_string(impl.rules.port) +
                   "/?token=" + impl.rules.token;
    impl.code = QrRows(impl.address);
    return {};
}

std::vector<std::string> WebServer::AddressLines() const {
    const Impl& impl = *impl_;
    std::vector<std::string> lines;
    if (impl.options.lan) {
        lines.push_back(
            "The web page listens on every network interface (--web-lan): any device "
            "on this network that has the address below can use it.");
    } else {
        lines.push_back(
            "The web page (this computer only; open the address below, keep it to "
            "yourself):");
    }
    lines.push_back(impl.address);
    return lines;
}

std::vector<std::string> WebServer::AddressCode() const {
    return impl_->code;
}

void WebServer::Serve(ConsoleDoor door) {
    Impl& impl = *impl_;
    impl.door = std::move(door);
    impl.Accept();
    impl.Ping();
    impl.thread = std::thread([&impl] {
        for (;;) {
            try {
                impl.context.run();
                return;
            } catch (const std::exception& error) {
                impl.Status(std::string("Web page: internal error: ") + error.what());
                impl.CloseStreams();
            }
        }
    });
}

void WebServer::Report(const std::string& text, const std::string& time, bool quiet) {
    Impl* impl = impl_.get();
    net::post(impl->context, [impl, text, time, quiet] {
        impl->state.OnReport(text, time, !quiet);
        impl->Broadcast();
    });
}

void WebServer::Link(LinkState link) {
    Impl* impl = impl_.get();
    net::post(impl->context, [impl, link] {
        impl->state.OnLink(link);
        impl->Broadcast();
    });
}

void WebServer::Settled(std::uint64_t action, bool sent) {
    Impl* impl = impl_.get();
    net::post(impl->context, [impl, action, sent] {
        impl->state.OnSettled(action, sent);
        impl->Broadcast();
    });
}

void WebServer::Stop() {
    Impl& impl = *impl_;
    if (!impl.thread.joinable()) {
        return;  // never served, or stopped already
    }
    net::post(impl.context, [&impl] { impl.Shutdown(); });
    impl.thread.join();
}

}  // namespace pantrix::tool
