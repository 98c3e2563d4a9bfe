// Time of one real request (a signed, logged-in API call on a fresh connection) while many idle
// connections are open on the stand-in, some of them with a request head begun and left
// unfinished. Idle connections take no worker, so the time should not grow with their number.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "api_client.h"

namespace {

using cloudservice::testing::ApiClient;
using cloudservice::testing::CloudServer;

void RealRequestAmongIdleConnections(benchmark::State& state) {
  const int idle = static_cast<int>(state.range(0));
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < static_cast<rlim_t>(idle) + 512) {
    state.SkipWithError("too few open files allowed");
    return;
  }
  CloudServer server;
  auto account = server.CreateAccount("30001", "pw");
  ApiClient api(server);
  if (!api.Login(account)) {
    state.SkipWithError("no login");
    return;
  }
  std::vector<int> fds;
  for (int i = 0; i < idle; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    fds.push_back(fd);
  }
  for (size_t i = 0; i < fds.size(); ++i) {
    pollfd p{fds[i], POLLOUT, 0};
    ::poll(&p, 1, 20000);
    if (i % 20 == 0) (void)!::send(fds[i], "GET /speedtest.css HTTP/1.1\r\n", 29, MSG_NOSIGNAL);
  }
  for (auto _ : state) {
    ApiClient fresh(server);
    fresh.qid = api.qid;
    fresh.token = api.token;
    if (fresh.Call("File.getVersion").Errno() != "0") state.SkipWithError("request failed");
  }
  for (int fd : fds) ::close(fd);
}
BENCHMARK(RealRequestAmongIdleConnections)->Arg(0)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
