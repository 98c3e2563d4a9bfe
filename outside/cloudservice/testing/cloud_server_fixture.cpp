#include "cloud_server_fixture.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cloudservice/settings.h"
#include "wire.h"

extern char** environ;

namespace fs = std::filesystem;

namespace cloudservice::testing {

namespace {

std::string ProgramPath() {
  if (const char* path = std::getenv("CLOUDSERVICE_PROGRAM")) return path;
  return CLOUDSERVICE_PROGRAM;
}

std::string MakeTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cloudservice-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

}  // namespace

CloudServer::CloudServer(ServerOptions options) : options_(std::move(options)) {
  signSecret_ = options_.signSecret.empty() ? std::string(kDefaultSignSecret) : options_.signSecret;
  dataDir_ = MakeTempDir();
  if (dataDir_.empty()) return;
  adminToken_ = RandomToken(32);
  Launch();
}

bool CloudServer::Restart() {
  Stop();
  baseUrl_.clear();
  certificatePath_.clear();
  port_ = 0;
  if (!dataDir_.empty()) Launch();
  return running();
}

bool CloudServer::KillAndRestart() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitStatus_ = status;
    pid_ = -1;
  }
  return Restart();
}

bool CloudServer::StartAgain() {
  if (pid_ > 0 || port_ <= 0 || dataDir_.empty()) return false;
  const int port = port_;
  baseUrl_.clear();
  certificatePath_.clear();
  port_ = 0;
  Launch(port);
  return running();
}

void CloudServer::Launch(int port) {
  std::vector<std::string> args{ProgramPath(), "--listen", "127.0.0.1:" + std::to_string(port), "--data", dataDir_ + "/data",
                                "--poll-timeout", std::to_string(options_.pollTimeoutSeconds), "--stop-on-stdin-eof"};
  if (options_.tls) args.push_back("--tls");
  if (!options_.signSecret.empty()) args.insert(args.end(), {"--sign-secret", options_.signSecret});
  if (options_.quota > 0) args.insert(args.end(), {"--quota", std::to_string(options_.quota)});
  if (options_.maxFileSize > 0) args.insert(args.end(), {"--max-file-size", std::to_string(options_.maxFileSize)});
  if (options_.idleTimeoutSeconds > 0) args.insert(args.end(), {"--idle-timeout", std::to_string(options_.idleTimeoutSeconds)});
  if (options_.headTimeoutSeconds > 0) args.insert(args.end(), {"--head-timeout", std::to_string(options_.headTimeoutSeconds)});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "CLOUDSERVICE_ADMIN_TOKEN=", 25) != 0) env.emplace_back(*e);
  }
  env.push_back("CLOUDSERVICE_ADMIN_TOKEN=" + adminToken_);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int fds[2], keep[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  if (pipe2(keep, O_CLOEXEC) != 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // The server stops when this end of its stdin closes: at Stop() or when this process dies.
  posix_spawn_file_actions_adddup2(&actions, keep[0], STDIN_FILENO);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  close(keep[0]);
  stdinPipe_ = keep[1];
  if (rc != 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;

  // Wait for the "listening <url>" line (the server prints it once its port is open).
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    ssize_t n = read(fds[0], buffer, sizeof(buffer));
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
    size_t at = output.find("listening ");
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
      baseUrl_ = output.substr(at + 10, output.find('\n', at) - at - 10);
      size_t cert = output.find("certificate ");
      if (cert != std::string::npos) certificatePath_ = output.substr(cert + 12, output.find('\n', cert) - cert - 12);
      port_ = std::atoi(baseUrl_.c_str() + baseUrl_.rfind(':') + 1);
      break;
    }
  }
  close(fds[0]);
  if (baseUrl_.empty()) Stop();
}

CloudServer::~CloudServer() {
  Stop();
  if (!dataDir_.empty()) {
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
}

std::string CloudServer::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

void CloudServer::Stop() {
  if (stdinPipe_ >= 0) {
    close(stdinPipe_);
    stdinPipe_ = -1;
  }
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  exitStatus_ = status;
  pid_ = -1;
}

bool CloudServer::AdminPost(const std::string& path, const std::vector<std::pair<std::string, std::string>>& form,
                            std::string* body) {
  if (!running()) return false;
  httplib::Client client(baseUrl_);
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(30, 0);
  httplib::Params params;
  for (const auto& [k, v] : form) params.emplace(k, v);
  httplib::Headers headers{{"X-Admin-Token", adminToken_}};
  auto res = client.Post(path, headers, params);
  if (!res || res->status != 200) return false;
  if (body) *body = res->body;
  return XmlAttr(res->body, "response", "errno") == "0";
}

AccountCookies CloudServer::CreateAccount(const std::string& qid, const std::string& password, int64_t quota) {
  std::vector<std::pair<std::string, std::string>> form{{"qid", qid}, {"password", password}};
  if (quota > 0) form.emplace_back("quota", std::to_string(quota));
  std::string body;
  if (!AdminPost("/admin/account", form, &body)) return {};
  return {XmlAttr(body, "response", "qid"), XmlAttr(body, "response", "q"), XmlAttr(body, "response", "t")};
}

bool CloudServer::HoldAt(const std::string& method, const HoldSpec& hold) {
  return AdminPost("/admin/hold",
                   {{"method", method},
                    {"action", "arm"},
                    {"count", std::to_string(hold.count)},
                    {"point", hold.atAnswer ? "answer" : "step"},
                    {"let_go", hold.letGoWhenFull ? "1" : "0"}},
                   nullptr);
}

bool CloudServer::WaitHeld(const std::string& method, int timeoutMs) {
  return AdminPost("/admin/hold", {{"method", method}, {"action", "wait"}, {"timeout_ms", std::to_string(timeoutMs)}},
                   nullptr);
}

bool CloudServer::ReleaseHold(const std::string& method) {
  return AdminPost("/admin/hold", {{"method", method}, {"action", "release"}}, nullptr);
}

bool CloudServer::SetFault(const FaultSpec& f) {
  return AdminPost("/admin/fault", {{"method", f.method},
                                    {"count", std::to_string(f.count)},
                                    {"errno", std::to_string(f.errnoValue)},
                                    {"http", std::to_string(f.httpStatus)},
                                    {"errmsg", f.errmsg},
                                    {"delay_ms", std::to_string(f.delayMs)},
                                    {"truncate", f.truncate ? "1" : "0"},
                                    {"cut", f.cut ? "1" : "0"},
                                    {"drop", f.drop ? "1" : "0"}},
                   nullptr);
}

bool CloudServer::AddNotice(const std::string& qid, const std::string& time) {
  return AdminPost("/admin/notice", {{"qid", qid}, {"time", time}}, nullptr);
}

bool CloudServer::MarkTaskRewarded(const std::string& qid, int taskId) {
  return AdminPost("/admin/task_rewarded", {{"qid", qid}, {"task_id", std::to_string(taskId)}}, nullptr);
}

bool CloudServer::CreateGroup(const GroupSetup& g) {
  std::vector<std::pair<std::string, std::string>> form{
      {"gid", g.gid},       {"name", g.name},       {"creator", g.creator},
      {"code", g.code},     {"cid", std::to_string(g.cid)}, {"hot", g.hot ? "1" : "0"},
      {"category_id", std::to_string(g.categoryId)}, {"remark", g.remark}, {"logo", g.logo}};
  if (!g.ctime.empty()) form.emplace_back("ctime", g.ctime);
  return AdminPost("/admin/group", form, nullptr);
}

bool CloudServer::AddGroupMember(const std::string& gid, const std::string& qid, int role) {
  return AdminPost("/admin/group_member", {{"gid", gid}, {"qid", qid}, {"role", std::to_string(role)}}, nullptr);
}

bool CloudServer::SetClientConfig(const std::string& adUrl, const std::string& adDesc, const std::string& uiVersion) {
  return AdminPost("/admin/config", {{"ad_url", adUrl}, {"ad_desc", adDesc}, {"ui_version", uiVersion}}, nullptr);
}

bool CloudServer::EnableSafeBox(const std::string& qid, const std::string& password, int keyLife) {
  return AdminPost("/admin/safebox", {{"qid", qid}, {"pass", password}, {"key_life", std::to_string(keyLife)}}, nullptr);
}

bool CloudServer::ExpireSafeKeys(const std::string& qid) {
  return AdminPost("/admin/safebox", {{"qid", qid}, {"expire_keys", "1"}}, nullptr);
}

bool CloudServer::PutGroupFile(const std::string& gid, const std::string& path, const std::string& owner,
                               const std::string& content) {
  return AdminMultipart("/admin/group_file", {{"gid", gid}, {"path", path}, {"owner", owner}, {"content", content}});
}

bool CloudServer::PublishUpdateFile(const std::string& name, const std::string& content) {
  return AdminMultipart("/admin/update_file", {{"name", name}, {"content", content}});
}

bool CloudServer::RemoveUpdateFile(const std::string& name) {
  return AdminPost("/admin/update_file", {{"name", name}, {"remove", "1"}}, nullptr);
}

bool CloudServer::SetGroupLogo(const std::string& gid, const std::string& picture) {
  return AdminMultipart("/admin/group_logo", {{"gid", gid}, {"content", picture}});
}

bool CloudServer::SetAccountPicture(const std::string& qid, const std::string& picture) {
  return AdminMultipart("/admin/account_picture", {{"qid", qid}, {"content", picture}});
}

bool CloudServer::RemoveAccountPicture(const std::string& qid) {
  return AdminPost("/admin/account_picture", {{"qid", qid}, {"remove", "1"}}, nullptr);
}

// Multipart: a url-encoded form body is limited to a few KiB.
bool CloudServer::AdminMultipart(const std::string& path,
                                 const std::vector<std::pair<std::string, std::string>>& fields) {
  if (!running()) return false;
  httplib::Client client(baseUrl_);
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(30, 0);
  httplib::MultipartFormDataItems parts;
  for (const auto& [name, value] : fields) parts.push_back({name, value, "", "application/octet-stream"});
  auto res = client.Post(path, httplib::Headers{{"X-Admin-Token", adminToken_}}, parts);
  return res && res->status == 200 && XmlAttr(res->body, "response", "errno") == "0";
}

bool CloudServer::ClearFaults() { return AdminPost("/admin/faults/clear", {}, nullptr); }

bool CloudServer::AddAllPhotos(const std::string& qid, int count) {
  return AdminPost("/admin/allphoto", {{"qid", qid}, {"count", std::to_string(count)}}, nullptr);
}

bool CloudServer::SetMobileDevice(const std::string& id, const std::string& answer) {
  return AdminPost("/admin/mobile_device", {{"id", id}, {"answer", answer}}, nullptr);
}

std::vector<std::string> CloudServer::MobileChecks() { return AdminLines("/admin/mobile_checks"); }

std::vector<std::string> CloudServer::PendingFaults() { return AdminLines("/admin/faults"); }

int CloudServer::RequestsCounted(const std::string& method, int watched) {
  for (const std::string& line : PendingFaults())
    if (line.starts_with(method + " ")) return watched - std::stoi(line.substr(method.size() + 1));
  return watched;
}

std::vector<std::string> CloudServer::StatReports() { return AdminLines("/admin/stat_reports"); }

std::vector<std::string> CloudServer::UpdateRequests() { return AdminLines("/admin/update_requests"); }

std::vector<std::string> CloudServer::AdminLines(const std::string& path) {
  std::vector<std::string> reports;
  if (!running()) return reports;
  httplib::Client client(baseUrl_);
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(30, 0);
  auto res = client.Get(path, httplib::Headers{{"X-Admin-Token", adminToken_}});
  if (!res || res->status != 200) return reports;
  size_t start = 0;
  for (size_t end; (end = res->body.find('\n', start)) != std::string::npos; start = end + 1)
    reports.push_back(res->body.substr(start, end - start));
  return reports;
}

std::string UrlEncodeValue(const std::string& value) { return UrlEncode(value); }

std::string Sign(const Pairs& pairs, const std::string& secret) { return SignPairs(pairs, secret); }

std::string ApiQuery(const std::string& method, const std::string& qid, const std::string& secret) {
  static std::atomic<int> tick{1000};  // clients on several threads sign requests at once
  Pairs pairs{{"method", method}, {"qid", qid},  {"devtype", "linux"},  {"v", "1.0.0"},
              {"devid", "dev-1"}, {"devname", "test box"}, {"rtick", std::to_string(72057594037927936LL + ++tick)}};
  std::string sign = Sign(pairs, secret);
  std::string query;
  for (const auto& [n, v] : pairs) query += n + "=" + UrlEncode(v) + "&";
  return query + "sign=" + sign + "&ofmt=xml&pid=test&";
}

std::string CookieText(const Pairs& pairs) {
  std::string text;
  for (const auto& [n, v] : pairs) text += n + "=" + UrlEncode(v) + "; ";
  return text;
}

std::string FileSum(const std::string& qid, const std::string& fhash, const std::string& fname, const std::string& fsize,
                    const std::string& secret) {
  return Sign({{"qid", qid}, {"fhash", fhash}, {"fname", fname}, {"fsize", fsize}}, secret);
}

std::string XmlAttr(const std::string& xml, const std::string& element, const std::string& attribute) {
  size_t at = xml.find("<" + element);
  while (at != std::string::npos) {
    char after = at + 1 + element.size() < xml.size() ? xml[at + 1 + element.size()] : '\0';
    if (after == ' ' || after == '/' || after == '>') break;
    at = xml.find("<" + element, at + 1);
  }
  if (at == std::string::npos) return {};
  size_t end = xml.find('>', at);
  std::string tag = xml.substr(at, end - at);
  std::string key = " " + attribute + "=\"";
  size_t p = tag.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  std::string raw = tag.substr(p, tag.find('"', p) - p);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const size_t semi = raw[i] == '&' ? raw.find(';', i) : std::string::npos;
    if (semi != std::string::npos) {
      std::string entity = raw.substr(i, semi - i + 1);
      out += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&quot;" ? "\"" : "'";
      i = semi;
    } else {
      out += raw[i];
    }
  }
  return out;
}

std::string Sha1Hex(const std::string& data) { return cloudservice::Sha1Hex(data); }

std::string ContentHash(const std::string& data) {
  std::string hashes;
  for (size_t off = 0; off < data.size(); off += 524288) hashes += cloudservice::Sha1Hex(data.substr(off, 524288));
  return cloudservice::Sha1Hex(hashes);
}

std::string BitmapPicture(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string bmp(54 + static_cast<size_t>(row) * height, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<uint32_t>(bmp.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = 54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3;
      bmp[at] = static_cast<char>(x);
      bmp[at + 1] = static_cast<char>(y);
      bmp[at + 2] = static_cast<char>(x + y);
    }
  return bmp;
}

std::pair<int, int> JpegSize(const std::string& jpeg) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(jpeg[at]); };
  size_t at = 2;
  while (at + 9 < jpeg.size() && byte(at) == 0xFF) {
    const unsigned char marker = byte(at + 1);
    const size_t length = byte(at + 2) << 8 | byte(at + 3);
    if (marker >= 0xC0 && marker <= 0xC3) return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
    at += 2 + length;
  }
  return {0, 0};
}

}  // namespace cloudservice::testing
