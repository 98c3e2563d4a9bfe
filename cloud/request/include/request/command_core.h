// What both engines do with a command between its start and its owner: the table that holds
// started commands by sequence number, the two bindings of the HTTP library, the sorting of
// a finished task's transport result and of an HTTP failure into error type and code, and
// the texts the log gives them. Where the engines differ (how long a young network error is
// forgiven, which codes count, what reads a response header) they pass it in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/service_errors.h"
#include "netul/netul.h"
#include "request/address_registry.h"
#include "request/http_binding.h"

namespace cloudreq {

// Error types of a finished command: the engines' one list (engine/service_errors.h), under
// the shorter names some callers use.
using CommandErrorType = engine::SyncErrorType;
constexpr CommandErrorType kTypeOk = engine::kErrOk;
constexpr CommandErrorType kTypeLogic = engine::kErrLogic;
constexpr CommandErrorType kTypeNetwork = engine::kErrNetwork;
constexpr CommandErrorType kTypeServer = engine::kErrServer;
constexpr CommandErrorType kTypeServerProtocol = engine::kErrServerProtocol;

// "err_type(<type>:<name>)" and, with a code, " err_code(<code>:<message>)".
std::wstring CommandErrorText(int32_t type, int32_t code, const std::wstring& message);

// Which transport failures of a young command are not reported: a short connection loss
// would otherwise show an error the user cannot act on. Never while the library says the
// network is down.
struct YoungErrorRule {
  uint32_t windowMs = 0;
  // Only the codes of a lost connection (else any transport error).
  bool connectionLossOnly = false;
  // Not for a failed exchange (state 3) either.
  bool notWhenFailed = false;
};

// Sorts a finished (or progressing) task result in place: 514 fails the exchange, 997 is a
// reset connection (12030), and a young transport error under the rule is cleared. True when
// the exchange failed (an HTTP status above 302, a failed state or a transport error, as
// reported before the young error was cleared).
bool SettleTransport(HttpTaskResult& result, uint32_t ageMs, IHttpLibrary* library, const YoungErrorRule& rule);

// A failed exchange: the log line (up to its fifth attempt; `trailer` follows the URL on a
// line of its own), and the address that answered is marked failed in the registry, so that
// the next requests try it last.
void NoteFailedExchange(const HttpTaskResult& result, uint32_t ageMs, const std::string& url,
                        const std::wstring& trailer, AddressRegistry& registry);

// An https test is asked for when a triggering command met an HTTP error 401 to 599 while
// https is off; logged.
bool NeedsHttpsTest(bool useHttps, const HttpTaskResult& result, bool triggering, const std::wstring& method);

// The error of a finished exchange that brought no reply to parse: an HTTP status above 302
// (514: the service's logic error, its "errno" and "errmsg" headers read through `header`),
// or else the network. `tag` names the command in the log.
struct CommandError {
  int32_t type = kTypeOk;
  int32_t code = 0;
  std::wstring message;
};
CommandError ExchangeError(const HttpTaskResult& result, const std::function<std::string(const char*)>& header,
                           const std::wstring& tag);

// The two bindings of the HTTP library: A for the commands, B for the polls, tests and the
// web hosts.
class LibraryPair {
 public:
  bool Load(const std::wstring& path);
  void Attach(IHttpLibrary* a, IHttpLibrary* b);
  void Unload();
  IHttpLibrary* A() const { return a_.Library(); }
  IHttpLibrary* B() const { return b_.Library(); }
  IHttpLibrary* Pick(bool second) const { return second ? B() : A(); }

 private:
  CVexaNetULLoader a_, b_;
};

// Started commands by sequence number, from their start until their owner takes them. Each
// way out takes the command under the lock, so a command is freed exactly once; it is freed
// outside the lock, since releasing its task may wait for the library's thread.
template <typename Command>
class CommandTable {
 public:
  // False (the command is not taken) when the number is held already.
  bool Hold(uint32_t sequence, std::unique_ptr<Command>& command) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!held_.try_emplace(sequence, std::move(command)).second) return false;
    return true;
  }
  std::unique_ptr<Command> Take(uint32_t sequence) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = held_.find(sequence);
    if (it == held_.end()) return nullptr;
    std::unique_ptr<Command> command = std::move(it->second);
    held_.erase(it);
    return command;
  }
  // Frees the command held under `sequence` when it is this very one.
  void Drop(uint32_t sequence, const Command* command) {
    std::unique_ptr<Command> dropped;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = held_.find(sequence);
    if (it == held_.end() || it->second.get() != command) return;
    dropped = std::move(it->second);
    held_.erase(it);
    // `dropped` goes after the lock (declared before the guard).
  }
  // Frees the commands for which `gone` says so (all without one).
  template <typename Pred>
  void DropIf(Pred gone) {
    std::map<uint32_t, std::unique_ptr<Command>> dropped;
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = held_.begin(); it != held_.end();) {
      if (gone(*it->second)) {
        dropped.emplace(it->first, std::move(it->second));
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
  }
  void DropAll() {
    std::map<uint32_t, std::unique_ptr<Command>> dropped;
    std::lock_guard<std::mutex> hold(lock_);
    dropped.swap(held_);
  }
  size_t Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return held_.size();
  }
  bool Holds(uint32_t sequence) const {
    std::lock_guard<std::mutex> hold(lock_);
    return held_.count(sequence) != 0;
  }

 private:
  mutable std::mutex lock_;
  std::map<uint32_t, std::unique_ptr<Command>> held_;
};

}  // namespace cloudreq
