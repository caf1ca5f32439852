/*
 * Runs a real console on its own thread and plays the programs that connect to it, so tests can
 * drive it through loopback sockets. Typed lines go in through a queue that the console's reader
 * blocks on, and its output is captured line by line for tests to wait on. Each shared list is
 * guarded by a mutex and paired with a condition variable, and waits for an expected event are
 * bounded by kPatience, so a missing one fails a test instead of hanging it.
 */
#include "console_harness.h"

#include <array>
#include <stdexcept>

namespace pantrix::tool::testing_support {

using asio::ip::tcp;

// The returned functions hold a pointer to this object, so it must outlive the console that calls
// them.
ConsoleOutput CapturedOutput::Sinks() {
    // Each line is stored twice: by stream, and in all_, which keeps the order across both
    // streams.
    const auto add = [this](std::vector<std::string>& lines, const std::string& line) {
        std::lock_guard lock(mutex_);
        lines.push_back(line);
        all_.push_back(line);
        changed_.notify_all();
    };
    return ConsoleOutput{[this, add](const std::string& line) { add(out_, line); },
                         [this, add](const std::string& line) { add(err_, line); }};
}

// Returns the first line at or after from that contains text, or nothing once kPatience is over.
// The index counts in all_ or out_, depending on anyStream; passing index + 1 as from finds the
// next match. A line that arrived before the call is found at once.
std::optional<std::string> CapturedOutput::WaitFor(const std::string& text, std::size_t from,
                                                   std::size_t* index, bool anyStream) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, kPatience, [&] {
        const std::vector<std::string>& lines = anyStream ? all_ : out_;
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                found = lines[i];
                if (index != nullptr) {
                    *index = i;
                }
                return true;
            }
        }
        return false;
    });
    return found;
}

std::vector<std::string> CapturedOutput::Out() {
    std::lock_guard lock(mutex_);
    return out_;
}

std::vector<std::string> CapturedOutput::Err() {
    std::lock_guard lock(mutex_);
    return err_;
}

namespace {

// Reads the number behind the marker, which must be in the line: "send commands through port
// 50123" gives 50123.
std::uint16_t PortAfter(const std::optional<std::string>& line, const std::string& marker) {
    if (!line) {
        throw std::runtime_error("the console did not say where it listens");
    }
    const std::size_t at = line->find(marker);
    return static_cast<std::uint16_t>(std::stoi(line->substr(at + marker.size())));
}

}  // namespace

RunningConsole::RunningConsole(ConsoleOptions options) : options_(std::move(options)) {
    // Port 0 lets the system choose free ports, so consoles can run side by side; the real numbers
    // are read from the output below.
    options_.port = 0;
    options_.controlPort = 0;
    thread_ = std::thread([this] {
        const int code = RunConsole(options_, output.Sinks(), [this] { return NextLine(); });
        std::lock_guard lock(mutex_);
        exitCode_ = code;
        typed_.notify_all();
    });
    try {
        port = PortAfter(output.WaitFor("Waiting for the plug-in on 127.0.0.1:"),
                         "Waiting for the plug-in on 127.0.0.1:");
        // If a port never shows up, the constructor throws and the destructor will not run. The
        // thread has to be joined here, because destroying a joinable std::thread ends the
        // program.
        controlPort =
            PortAfter(output.WaitFor("send commands through port "), "send commands through port ");
    } catch (...) {
        EndInput();
        thread_.join();
        throw;
    }
}

RunningConsole::~RunningConsole() {
    EndInput();
    thread_.join();
}

void RunningConsole::Type(const std::string& line) {
    std::lock_guard lock(mutex_);
    input_.emplace_back(line);
    typed_.notify_all();
}

// Queues the end of input and waits for the console to finish. Returns its exit code, or -1 if it
// is still running after kPatience. A second call, such as the destructor's after a test's own,
// returns at once when the code is already there.
int RunningConsole::EndInput() {
    std::unique_lock lock(mutex_);
    input_.emplace_back(std::nullopt);
    typed_.notify_all();
    typed_.wait_for(lock, kPatience, [this] { return exitCode_.has_value(); });
    return exitCode_.value_or(-1);
}

// Runs on the console's thread and blocks without a time limit until a line or the end of input is
// queued.
std::optional<std::string> RunningConsole::NextLine() {
    std::unique_lock lock(mutex_);
    typed_.wait(lock, [this] { return !input_.empty(); });
    std::optional<std::string> line = input_.front();
    // The end of input stays, like a closed stream.
    if (line) {
        input_.pop_front();
    }
    return line;
}

PlugInClient::PlugInClient(std::uint16_t port) : socket_(context_) {
    socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
}

void PlugInClient::Send(const std::string& bytes) {
    asio::write(socket_, asio::buffer(bytes));
}

// Returns up to count bytes; fewer mean that the connection ended or kPatience ran out.
std::string PlugInClient::Receive(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t received = 0;
    asio::async_read(
        socket_, asio::buffer(bytes),
        [&received](const asio::error_code&, std::size_t length) { received = length; });
    // A context that has run out of work stays stopped, so a second call would do nothing without
    // this.
    context_.restart();
    context_.run_for(kPatience);
    if (!context_.stopped()) {
        // The pending read still refers to the local variables. Cancelling it and running the
        // context again lets its handler finish before they go away.
        socket_.cancel();
        context_.restart();
        context_.run();
    }
    bytes.resize(received);
    return bytes;
}

// True only if the other side closes or resets in time. A byte that arrives instead is consumed
// and gives false.
bool PlugInClient::SeesClose() {
    char byte = 0;
    asio::error_code result;
    bool done = false;
    socket_.async_read_some(asio::buffer(&byte, 1),
                            [&](const asio::error_code& error, std::size_t) {
                                result = error;
                                done = true;
                            });
    context_.restart();
    context_.run_for(kPatience);
    if (!done) {
        socket_.cancel();
        context_.restart();
        context_.run();
        return false;
    }
    return result == asio::error::eof || result == asio::error::connection_reset;
}

void PlugInClient::Close() {
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

AnsweringPlugIn::AnsweringPlugIn(std::uint16_t port, bool answering)
    : socket_(context_), answering_(answering) {
    socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    // Sent before the reading thread starts, because the console holds back all but one command
    // until the plug-in's first report.
    Report("[Pantrix] setout is empty");
    thread_ = std::thread([this] { Serve(); });
}

AnsweringPlugIn::~AnsweringPlugIn() {
    asio::error_code ignored;
    // Wakes the blocked read so that Serve() returns; the socket is closed only after the join, as
    // the thread uses it until then.
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    thread_.join();
    socket_.close(ignored);
}

void AnsweringPlugIn::Serve() {
    std::array<char, 1024> buffer{};
    for (;;) {
        asio::error_code error;
        const std::size_t length = socket_.read_some(asio::buffer(buffer), error);
        if (error) {
            return;
        }
        // One read is taken as one command, which relies on the console not sending the next
        // before this one is answered.
        const std::string command(buffer.data(), length);
        // Held through the write as well, so that a Report() from the test's thread cannot mix its
        // bytes into the answer.
        std::lock_guard lock(mutex_);
        receives_.push_back(command);
        changed_.notify_all();
        const std::string set = "pantrix set ";
        // "pantrix set 5" is answered with Set5. Other commands, or all of them when answering_ is
        // false, are only recorded.
        if (answering_ && command.starts_with(set)) {
            const std::string answer =
                "console [Pantrix] Pantrix form Set" + command.substr(set.size()) + " [Kit]";
            asio::write(socket_, asio::buffer(answer), error);
        }
    }
}

void AnsweringPlugIn::Report(const std::string& message) {
    std::lock_guard lock(mutex_);
    asio::error_code ignored;
    asio::write(socket_, asio::buffer("console " + message), ignored);
}

std::vector<std::string> AnsweringPlugIn::Receives() {
    std::lock_guard lock(mutex_);
    return receives_;
}

// Gives the position of the first matching command, counted from the start of the connection, so
// tests can compare the order of two.
std::optional<std::size_t> AnsweringPlugIn::WaitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> found;
    changed_.wait_for(lock, kPatience, [&] {
        for (std::size_t i = 0; i < receives_.size(); ++i) {
            if (receives_[i].find(text) != std::string::npos) {
                found = i;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Binding to port 0 makes the system pick a free port; the acceptor closes on return, which leaves
// nobody listening there.
std::uint16_t UnusedPort() {
    asio::io_context context;
    tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
}

}  // namespace pantrix::tool::testing_support
