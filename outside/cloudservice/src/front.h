// The connection front of the service: accepts HTTP(S) connections, keeps idle and half-sent
// ones without a thread, and runs each complete request through the routes on a worker.
//
// One thread waits on every connection with epoll. It accepts, finishes TLS handshakes and
// reads each request head without blocking; a connection occupies a worker only from the end
// of its request head to the end of its reply. So ten thousand idle connections cost ten
// thousand descriptors and no threads, and a real request is served as soon as its head is in.
//
//   idle                  head                       worker                 idle
//   (no bytes, kept  -->  (bytes arrive, head   -->  (body read, routed, -->  (kept alive) ...
//    alive)               deadline runs)             reply written)
//      |                      |                          |
//      +-- idle deadline      +-- head deadline, too     +-- each read or write waits at
//          passes: closed         large or bad             most the I/O timeout; drop,
//                                 Content-Length:          error or "close": closed
//                                 error reply, closed
//
// A worker that wrote a reply on a kept-alive connection waits a moment (while half the
// workers are free) for the next head and serves it itself: a client's requests in a row then
// cost no hand-over to the loop thread and back.
//
// The routes are those of httplib::Server (this class is one); its request parser runs on
// our connections through its Stream interface. Cookie headers reach the routes as they were
// sent: the parser would URL-decode header values, and the service decodes cookie values
// itself, exactly once.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace cloudservice {

struct FrontLimits {
  int idleMs = 30000;          // a kept-alive or new connection without a request
  int headMs = 10000;          // from the first byte of a request to the end of its head
  int ioMs = 60000;            // one read of the body or one write of the reply
  size_t maxHead = 64 * 1024;  // request line and headers
  int64_t maxBody = 0;         // a larger Content-Length is refused at once (0: no limit)
  size_t workers = 64;
  size_t maxRequestsPerConnection = 100000;
};

class Front : public httplib::Server {
 public:
  Front(FrontLimits limits, SSL_CTX* tls);  // tls: null for plain HTTP; the front frees it
  ~Front() override;

  // Listens on host:port (0: a free port); the port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); returns once every worker has finished and every connection is closed.
  void Run();
  // Any thread, any number of times.
  void Stop();

  // For a route handler: close the connection of the request being handled without a reply,
  // or right after the reply.
  static void DropCurrentConnection();
  static void CloseAfterReply();
  // The reply to the current request goes out uncompressed, whatever encodings the client
  // accepts (httplib compresses text replies after the handler returns).
  static void SendUncompressed();

  struct Connection;

 private:
  void Loop();
  void Work();
  void Accept();
  void OnReadable(Connection* c);
  void Dispatch(Connection* c);
  // Serves one request; the connection back when its next request is in and admitted.
  std::unique_ptr<Connection> Serve(std::unique_ptr<Connection> c);
  bool AwaitNextHead(Connection& c);
  bool Admit(Connection& c);  // false: refused by its head, answered, to be closed
  void Watch(Connection* c);
  void Hold(std::unique_ptr<Connection> c);
  std::unique_ptr<Connection> Release(Connection* c);
  void Close(Connection* c);
  void Sweep();

  FrontLimits limits_;
  SSL_CTX* tls_ = nullptr;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;  // wakes the loop (stop, connections coming back)
  int stopFd_ = -1;  // stays readable once stopping: ends the workers' waits
  bool acceptPaused_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> busy_{0};  // workers serving a connection

  // Idle and head-reading connections, owned by the loop thread.
  std::vector<std::unique_ptr<Connection>> idle_;

  std::mutex mutex_;
  std::condition_variable workCv_;
  std::deque<std::unique_ptr<Connection>> jobs_;      // complete heads waiting for a worker
  std::deque<std::unique_ptr<Connection>> returned_;  // kept alive, back to the loop
  bool workersDone_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace cloudservice
