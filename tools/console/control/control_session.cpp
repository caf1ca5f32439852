#include "control/control_session.h"

#include <nlohmann/json.hpp>

#include "base/commands.h"

namespace pantrix::tool {

namespace {

using asio::ip::tcp;

// What a program that does not read may have waiting for it; the plug-in can report far more.
constexpr std::size_t kMostUnread = 64 * 1024;
// How long the last lines may take to be written once the session has ended.
constexpr std::chrono::milliseconds kDrainTime{1000};

}  // namespace

ControlSession::ControlSession(tcp::socket socket, std::uint64_t id,
                               const ControlHandlers& handlers,
                               std::shared_ptr<std::size_t> openCount)
    : socket_(std::move(socket)),
      id_(id),
      handlers_(handlers),
      window_(socket_.get_executor()),
      drain_(socket_.get_executor()),
      openCount_(std::move(openCount)) {
    ++*openCount_;
}

ControlSession::~ControlSession() {
    --*openCount_;
}

void ControlSession::Start(std::chrono::milliseconds window) {
    auto self = shared_from_this();
    // A program that connects and says nothing is not kept for ever.
    FinishAfter(window);
    // One more byte than a command may have, so that a longer line is seen as too long.
    asio::async_read_until(
        socket_, asio::dynamic_buffer(request_, kMaxCommandBytes + 2), '\n',
        [self](const asio::error_code& error, std::size_t length) {
            if (self->finishing_) {
                return;
            }
            if (error == asio::error::not_found) {
                self->Post(
                    nlohmann::json({{"ok", false}, {"error", "the command is too long"}}).dump());
                self->Finish();
                return;
            }
            if (error && !(error == asio::error::eof && !self->request_.empty())) {
                self->Finish();
                return;
            }
            std::string_view line = self->request_;
            if (error) {
                self->requestEndedByClose_ = true;
            } else {
                line = line.substr(0, length - 1);
            }
            self->handlers_.line(self, line);
        });
}

void ControlSession::Post(std::string line) {
    if (finishing_ || outboxBytes_ + line.size() + 1 > kMostUnread) {
        return;
    }
    outboxBytes_ += line.size() + 1;
    outbox_.push_back(std::move(line) + "\n");
    WriteNext();
}

void ControlSession::Waiting() {
    waiting_ = true;
    window_.cancel();
    // A program that closed its end before its request ended cannot be told from one that went.
    if (!requestEndedByClose_) {
        WatchForClose();
    }
}

void ControlSession::HoldFor(std::chrono::milliseconds limit, std::function<void()> expired) {
    window_.expires_after(limit);
    window_.async_wait(
        [self = shared_from_this(), expired = std::move(expired)](const asio::error_code& error) {
            if (!error && self->waiting_ && !self->closed_) {
                expired();
            }
        });
}

void ControlSession::Sent(std::chrono::milliseconds window) {
    waiting_ = false;
    sent_ = true;
    FinishAfter(window);
}

void ControlSession::Answered() {
    answered_ = true;
    if (windowOver_) {
        // The answering report is shared right after this: it must still reach the program.
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Finish(); });
    }
}

void ControlSession::FinishAfter(std::chrono::milliseconds window) {
    windowOver_ = false;
    window_.expires_after(window);
    window_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (error) {
            return;
        }
        self->windowOver_ = true;
        // A command on the wire keeps its session until its answer has come.
        if (!self->sent_ || self->answered_) {
            self->Finish();
        }
    });
}

void ControlSession::WatchForClose() {
    socket_.async_read_some(
        asio::buffer(scratch_),
        [self = shared_from_this()](const asio::error_code& error, std::size_t) {
            if (self->closed_) {
                return;
            }
            if (!error) {
                self->WatchForClose();  // anything more is ignored
                return;
            }
            if (self->waiting_) {
                self->waiting_ = false;
                self->handlers_.gone(self->id_);
            }
            // Nobody reads what would follow.
            self->finishing_ = true;
            self->Close();
        });
}

void ControlSession::Finish() {
    if (finishing_) {
        return;
    }
    finishing_ = true;
    window_.cancel();
    drain_.expires_after(kDrainTime);
    drain_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) {
            self->Close();  // what the program did not read in time is dropped
        }
    });
    WriteNext();
}

void ControlSession::WriteNext() {
    if (writing_ || closed_) {
        return;
    }
    if (outbox_.empty()) {
        if (finishing_) {
            Close();
        }
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outbox_.front()),
                      [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                          self->writing_ = false;
                          self->outboxBytes_ -= self->outbox_.front().size();
                          self->outbox_.pop_front();
                          if (error) {
                              self->outbox_.clear();
                              self->outboxBytes_ = 0;
                              self->finishing_ = true;
                          }
                          self->WriteNext();
                      });
}

void ControlSession::Close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    finishing_ = true;
    asio::error_code ignored;
    window_.cancel();
    drain_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

}  // namespace pantrix::tool
