// HTTP(S) front of the service: routes, body reading, the fault switch, admin and TLS.
#include "cloudservice/server.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "account_api.h"
#include "admin_check.h"
#include "front.h"
#include "json_replies.h"
#include "pictures.h"
#include "service.h"
#include "file_versions.h"
#include "share_page.h"
#include "web_pages.h"
#include "admin_groups.h"
#include "admin_photos.h"
#include "safebox_authority.h"
#include "mobile_check.h"
#include "stat_beacons.h"
#include "update_files.h"

namespace fs = std::filesystem;

namespace cloudservice {

namespace {

std::string HttpDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof(buffer), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buffer;
}

bool MakeCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1")) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* f = ok ? std::fopen(certPath.c_str(), "wb") : nullptr;
  ok = f && PEM_write_X509(f, cert) == 1;
  if (f) std::fclose(f);
  f = ok ? std::fopen(keyPath.c_str(), "wb") : nullptr;
  ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (f) std::fclose(f);
  if (ok) fs::permissions(keyPath, fs::perms::owner_read | fs::perms::owner_write);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// Replies below this size go out uncompressed: most replies are a few hundred bytes of XML,
// where compressing cost the service more time than the bytes it saved.
constexpr size_t kCompressFrom = 4096;

// The largest body the speed-test download streams.
constexpr unsigned long long kSpeedTestMaxBytes = 1ull << 32;
// The most a posted sign-in jump form may carry.
constexpr size_t kJumpFormLimit = 64 * 1024;

void WriteReply(httplib::Response& res, Reply reply, const std::optional<Fault>& fault) {
  res.status = reply.status;
  if (reply.body.size() < kCompressFrom) Front::SendUncompressed();
  for (auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
  res.set_header("Date", HttpDate());
  if (fault && fault->truncate) reply.body.resize(reply.body.size() / 2);
  if (fault && fault->cut && !reply.body.empty()) {
    auto body = std::make_shared<std::string>(std::move(reply.body));
    res.set_content_provider(body->size(), reply.contentType.c_str(), [body](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset == 0) sink.write(body->data(), body->size() / 2);
      return false;  // the connection ends in the middle of the body
    });
    return;
  }
  res.set_content(std::move(reply.body), reply.contentType.c_str());
}

}  // namespace

// The side of the account picture the passport names (the clients' head images are smaller).
constexpr const char* kAccountPictureSize = "128_128";

struct Server::Impl {
  Settings settings;
  std::unique_ptr<Service> service;
  std::unique_ptr<MobileDeviceCheck> mobileCheck;
  UpdateFiles updateFiles;
  // Each account's own picture (its content hash in the block store), set through
  // "/admin/account_picture"; the passport names it in its reply.
  std::mutex accountPicturesMutex;
  std::map<std::string, std::string> accountPictures;  // qid -> fhash
  std::unique_ptr<Front> http;
  std::string certPath;
  int port = 0;
  // Run() on one thread, Stop() and the destructor on others: the server is destroyed only
  // after Run() has returned, and so after every thread of the front has ended.
  std::mutex runMutex;
  std::condition_variable runCv;
  bool running = false;
  bool stopRequested = false;

  // Applies the delay, drop and status faults; true when the request is answered by the fault.
  // `query`: the request's, so that an error reply comes in the format it asks for.
  bool ApplyFault(const std::optional<Fault>& fault, httplib::Response& res, const ParamList* query = nullptr) {
    if (!fault) return false;
    if (fault->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault->drop) {
      Front::DropCurrentConnection();
      res.status = 500;
      return true;
    }
    if (fault->httpStatus > 0) {
      Reply r = Reply::HeaderError(fault->errnoValue, fault->errmsg, fault->httpStatus);
      if (fault->errnoValue == 0) r.headers.clear();
      WriteReply(res, std::move(r), std::nullopt);
      return true;
    }
    if (fault->errnoValue != 0) {
      Reply reply = Reply::Error(fault->errnoValue, fault->errmsg);
      if (query) ApplyReplyFormat(*query, reply);
      WriteReply(res, std::move(reply), std::nullopt);
      return true;
    }
    return false;
  }

  void HandleApi(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    Request request;
    size_t q = req.target.find('?');
    request.rawQuery = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    request.query = ParseQuery(request.rawQuery);
    request.method = Find(request.query, "method");
    request.cookie = ParseCookie(req.get_header_value("Cookie"));
    request.remoteIp = req.remote_addr;
    request.host = req.get_header_value("Host");
    auto fault = service->faults().Take(request.method);
    if (ApplyFault(fault, res, &request.query)) {
      if (reader) (*reader)([](const char*, size_t) { return true; });
      return;
    }
    if (request.method == "User.loginJump") {  // a page in the browser, signed its own way
      // The browser may post the pairs as a form (a page the client wrote for it), so that
      // the sign-in stays off its command line and out of its history: they follow the
      // address's own pairs.
      if (reader) {
        std::string body;
        bool tooLong = false;
        (*reader)([&](const char* data, size_t size) {
          if (body.size() + size > kJumpFormLimit) tooLong = true;
          if (!tooLong) body.append(data, size);
          return true;
        });
        if (!tooLong && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
          for (auto& pair : ParseQuery(body)) request.query.push_back(std::move(pair));
      }
      WriteReply(res, LoginJumpReply(*service, request.query), fault);
      return;
    }
    const Command* command = service->Lookup(request.method);
    bool tooLarge = false;
    std::optional<Reply> refused;
    if (reader) {
      const int64_t memoryLimit = settings.maxBodyInMemory;
      if (req.is_multipart_form_data()) {
        std::string current;
        int64_t streamed = 0;
        (*reader)(
            [&](const httplib::MultipartFormData& part) {
              current = part.name;
              if (current == "file") {
                if (!request.hasFile && command && command->openSink) {
                  // A large part goes straight to its command, once the request is known to be allowed.
                  refused = service->Authorize(request);
                  if (!refused) request.sink = command->openSink(request);
                }
                request.hasFile = true;
              } else {
                request.form.emplace_back(current, "");
              }
              return true;
            },
            [&](const char* data, size_t length) {
              if (current == "file" && command && command->openSink) {
                streamed += static_cast<int64_t>(length);
                if (streamed > settings.maxFileSize + (int64_t(1) << 20)) return !(tooLarge = true);
                if (refused || !request.sink || request.sinkFailed) return true;  // read on, answer afterwards
                if (!request.sink->Write(data, length)) request.sinkFailed = true;
                return true;
              }
              std::string& target = current == "file" ? request.fileData : request.form.back().second;
              if (static_cast<int64_t>(target.size() + length) > memoryLimit) return !(tooLarge = true);
              target.append(data, length);
              return true;
            });
      } else {
        std::string raw;
        (*reader)([&](const char* data, size_t length) {
          if (static_cast<int64_t>(raw.size() + length) > memoryLimit) return !(tooLarge = true);
          raw.append(data, length);
          return true;
        });
        if (req.get_header_value("Content-Type").find("x-www-form-urlencoded") != std::string::npos) request.form = ParseQuery(raw);
      }
    }
    Reply reply;
    if (tooLarge) {
      reply = Reply::Error(kErrTooLarge, "request too large");
      res.set_header("Connection", "close");
      Front::CloseAfterReply();
    } else if (refused) {
      reply = *refused;
    } else {
      try {
        reply = service->Handle(request);
      } catch (const std::exception&) {
        reply = Reply::Error(kErrBadParam, "request failed");
      }
    }
    ApplyReplyFormat(request.query, reply);
    service->holds().At(request.method, HoldPoints::Point::kAnswer);
    WriteReply(res, std::move(reply), fault);
  }

  bool AdminAllowed(const httplib::Request& req, httplib::Response& res) {
    if (settings.adminToken.empty() ||
        !ConstantTimeEqual(req.get_header_value("X-Admin-Token"), settings.adminToken)) {
      res.status = 404;
      return false;
    }
    return true;
  }

  // The admin doors' check, for the routes registered elsewhere.
  AdminCheck AdminGate() {
    return [this](const httplib::Request& req, httplib::Response& res) { return AdminAllowed(req, res); };
  }

  void Routes() {
    ApiRoutes();
    SpeedTestRoutes();
    ContentRoutes();
    AccountAndFaultRoutes();
    DeviceAndUpdateRoutes();
    AdminStateRoutes();
  }

  // The client's API doors: "intf.php", the account service's "api.php" and the push poll.
  void ApiRoutes() {
    http->Get("/intf.php", [this](const httplib::Request& req, httplib::Response& res) { HandleApi(req, res, nullptr); });
    http->Post("/intf.php", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      HandleApi(req, res, &reader);
    });
    // The account service's encrypted door (fault method "api.php").
    http->Get("/api.php", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("api.php");
      if (ApplyFault(fault, res)) return;
      size_t q = req.target.find('?');
      Reply reply;
      reply.contentType = "text/plain; charset=utf-8";
      reply.body = HandleAccountApi(*service, q == std::string::npos ? std::string() : req.target.substr(q + 1),
                                    ParseCookie(req.get_header_value("Cookie")));
      WriteReply(res, std::move(reply), fault);
    });
    http->Get("/ClientPush/poll", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("ClientPush/poll");
      if (ApplyFault(fault, res)) return;
      size_t q = req.target.find('?');
      auto query = ParseQuery(q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1));
      WriteReply(res, HandlePoll(*service, query, ParseCookie(req.get_header_value("Cookie"))), fault);
    });
  }

  // The speed-test targets (fault method "speedtest").
  void SpeedTestRoutes() {
    http->Get("/speedtest.(dat|css)", [this](const httplib::Request&, httplib::Response& res) {
      auto fault = service->faults().Take("speedtest");
      if (ApplyFault(fault, res)) return;
      Reply r;
      r.contentType = "application/octet-stream";
      r.body.assign(256 * 1024, 'x');
      WriteReply(res, std::move(r), fault);
    });
    // Speed-test targets (fault method "speedtest"): "/speedtest/download?size=N" streams N
    // bytes (at most kSpeedTestMaxBytes) without holding them; "/speedtest/upload" takes a
    // post of any form, keeps nothing of it and tells how much came.
    http->Get("/speedtest/download", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("speedtest");
      if (ApplyFault(fault, res)) return;
      const std::string text = req.get_param_value("size");
      char* end = nullptr;
      const unsigned long long size = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 10);
      if (text.empty() || *end != 0 || text[0] == '-' || size > kSpeedTestMaxBytes) {
        res.status = 400;
        return;
      }
      Front::SendUncompressed();
      res.set_header("Date", HttpDate());
      if (size == 0) {
        res.set_content(std::string(), "application/octet-stream");  // a provider needs a length
        return;
      }
      const bool cut = fault && fault->cut;
      res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                               [cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                 static const std::string chunk(64 * 1024, 'x');
                                 if (cut && offset > 0) return false;  // ends after the first chunk
                                 return sink.write(chunk.data(), std::min(length, chunk.size()));
                               });
    });
    http->Post("/speedtest/upload", [this](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
      auto fault = service->faults().Take("speedtest");
      int64_t bytes = 0, parts = 0;
      auto count = [&bytes](const char*, size_t length) {
        bytes += static_cast<int64_t>(length);
        return true;
      };
      if (req.is_multipart_form_data()) {
        reader(
            [&parts](const httplib::MultipartFormData&) {
              ++parts;
              return true;
            },
            count);
      } else {
        reader(count);
      }
      if (ApplyFault(fault, res)) return;
      WriteReply(res, Reply::Xml(XmlReply().Attr("parts", parts).Attr("bytes", bytes).Finish()), fault);
    });
  }

  // What the listings and links point at: pictures, videos, shares, the safe box's form.
  void ContentRoutes() {
    // Pictures at the signed addresses the listings give (group thumbnails and logos).
    http->Get("/picture", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("picture");
      if (ApplyFault(fault, res)) return;
      WriteReply(res,
                 PictureAddressReply(*service, req.get_param_value("fhash"), req.get_param_value("size"),
                                     req.get_param_value("sig")),
                 fault);
    });
    // The play addresses of Video.getPlayUrlByPath and GroupSync.getVideoDownLoadUrl: every
    // quality gives the stored content itself, in byte ranges when asked (httplib answers
    // Range with 206 or 416).
    http->Get(R"(/video/([0-9a-f]{40})/(file|origin\.m3u8|normal\.m3u8|play\.m3u8))",
              [this](const httplib::Request& req, httplib::Response& res) {
                auto fault = service->faults().Take("video");
                if (ApplyFault(fault, res)) return;
                std::string data;
                if (service->store().FileBlocks(req.matches[1]).empty() ||
                    !ReadStoredFile(service->store(), req.matches[1], &data)) {
                  res.status = 404;
                  return;
                }
                res.set_content(std::move(data), "application/octet-stream");
              });
    // The share links' pages and their files (fault method "share"); "pwd" carries the
    // access code of a share that has one.
    http->Get(R"(/s/([a-z0-9]+)(/preview)?)", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("share");
      if (ApplyFault(fault, res)) return;
      WriteReply(res, SharePageReply(*service, req.matches[1], req.get_param_value("pwd")), fault);
    });
    http->Get(R"(/s/([a-z0-9]+)/file/([0-9]{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("share");
      if (ApplyFault(fault, res)) return;
      WriteReply(res,
                 SharedFileReply(*service, req.matches[1], std::stoll(req.matches[2]), req.get_param_value("pwd")),
                 fault);
    });
    // A version of a file from its versions page (the page of the sign-in jump to "fhistory").
    http->Get(R"(/fhistory/([0-9]{1,18})/([0-9]{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("fhistory");
      if (ApplyFault(fault, res)) return;
      WriteReply(res,
                 FileVersionReply(*service, req.get_param_value("ticket"), std::stoll(req.matches[1]),
                                  std::stoll(req.matches[2])),
                 fault);
    });
    // The safe box's enabling form (the page of the sign-in jump to "sfile").
    http->Post("/safebox/enable", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("safebox/enable");
      if (ApplyFault(fault, res)) return;
      WriteReply(res,
                 EnableSafeBoxFormReply(*service, req.get_param_value("ticket"), req.get_param_value("pass"),
                                        req.get_param_value("pass2")),
                 fault);
    });
  }

  // Sign-in and the test-only admin doors for accounts, faults, notices, tasks, groups and
  // statistics.
  void AccountAndFaultRoutes() {
    // A sign-in with account name and password gives the Q and T cookie values.
    http->Post("/passport/login", [this](const httplib::Request& req, httplib::Response& res) {
      std::string q, t;
      auto account = service->store().AccountByPassword(req.get_param_value("qid"), req.get_param_value("password"), &q, &t);
      if (!account) {
        WriteReply(res, Reply::Error(kErrLogin, "login failed"), std::nullopt);
        return;
      }
      res.set_header("Set-Cookie", "Q=" + q + "; HttpOnly");
      res.set_header("Set-Cookie", "T=" + t + "; HttpOnly");
      XmlReply reply;
      reply.Attr("qid", account->qid).Attr("q", q).Attr("t", t);
      // The account's picture, when it has one: the signed address of its scaled copy.
      std::string picture;
      {
        std::lock_guard<std::mutex> hold(accountPicturesMutex);
        auto it = accountPictures.find(account->qid);
        if (it != accountPictures.end()) picture = it->second;
      }
      if (!picture.empty()) reply.Attr("avatar", PictureAddress(*service, picture, kAccountPictureSize));
      WriteReply(res, Reply::Xml(reply.Finish()), std::nullopt);
    });
    http->Post("/admin/account_picture", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      const std::string qid = FieldOf(req, "qid");
      const std::string picture = FieldOf(req, "content");
      // "remove" takes the account's picture away: the passport names none from then on.
      if (!qid.empty() && FieldOf(req, "remove") == "1") {
        std::lock_guard<std::mutex> hold(accountPicturesMutex);
        accountPictures.erase(qid);
        return WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
      }
      if (qid.empty() || picture.empty()) return WriteReply(res, Reply::Error(kErrBadParam, "no account or picture"), std::nullopt);
      const std::string fhash = StoreContent(service->store(), picture);
      std::lock_guard<std::mutex> hold(accountPicturesMutex);
      accountPictures[qid] = fhash;
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    http->Post("/admin/account", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      std::string q, t;
      const std::string qid = req.get_param_value("qid");
      if (qid.empty()) {
        WriteReply(res, Reply::Error(kErrBadParam, "no account name"), std::nullopt);
        return;
      }
      int64_t quota = req.has_param("quota") ? std::strtoll(req.get_param_value("quota").c_str(), nullptr, 10) : settings.defaultQuota;
      auto account = service->store().CreateAccount(qid, req.get_param_value("password"), quota, &q, &t);
      if (!account) {
        WriteReply(res, Reply::Error(kErrExists, "account exists"), std::nullopt);
        return;
      }
      WriteReply(res, Reply::Xml(XmlReply().Attr("qid", account->qid).Attr("q", q).Attr("t", t).Finish()), std::nullopt);
    });
    http->Post("/admin/fault", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      auto num = [&](const char* name) { return std::atoi(req.get_param_value(name).c_str()); };
      Fault f;
      f.method = req.get_param_value("method");
      f.count = req.has_param("count") ? num("count") : 1;
      f.errnoValue = num("errno");
      f.httpStatus = num("http");
      f.errmsg = req.get_param_value("errmsg");
      f.delayMs = num("delay_ms");
      f.truncate = num("truncate") != 0;
      f.cut = num("cut") != 0;
      f.drop = num("drop") != 0;
      if (f.count > 0) service->faults().Add(f);
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    http->Post("/admin/notice", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      if (!AddNotice(*service, req.get_param_value("qid"), req.get_param_value("time"))) {
        WriteReply(res, Reply::Error(kErrNotFound, "no such account"), std::nullopt);
        return;
      }
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    http->Post("/admin/task_rewarded", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      const std::string id = req.get_param_value("task_id");
      const bool number = !id.empty() && id.size() < 10 && id.find_first_not_of("0123456789") == std::string::npos;
      if (!number || !MarkNewUserTaskRewarded(*service, req.get_param_value("qid"), std::stoi(id))) {
        WriteReply(res, Reply::Error(kErrNotFound, "no such account or task"), std::nullopt);
        return;
      }
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    RegisterGroupAdmin(*service, *http, AdminGate());
    RegisterStatBeacons(*http, AdminGate());
  }

  // The mobile-device check and the update host.
  void DeviceAndUpdateRoutes() {
    // The mobile-device check (fault method "intf/checkMobile").
    mobileCheck = std::make_unique<MobileDeviceCheck>(settings.mobileCheckKey, settings.mobileCheckIv);
    http->Get("/intf/checkMobile", [this](const httplib::Request& req, httplib::Response& res) {
      auto fault = service->faults().Take("intf/checkMobile");
      if (ApplyFault(fault, res)) return;
      const size_t q = req.target.find('?');
      const auto [status, body] = mobileCheck->Answer(q == std::string::npos ? std::string() : req.target.substr(q + 1));
      Reply reply;
      reply.status = status;
      reply.body = body;
      reply.contentType = "text/plain; charset=utf-8";
      WriteReply(res, std::move(reply), fault);
    });
    // The update host's files (fault method "update/<name>").
    http->Get(R"(/Vexacloud/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      updateFiles.NoteAsked(name);
      auto fault = service->faults().Take("update/" + name);
      if (ApplyFault(fault, res)) return;
      const std::optional<std::string> content =
          UpdateFiles::IsPlainName(name) ? updateFiles.Get(name) : std::optional<std::string>();
      Reply reply;
      reply.status = content ? 200 : 404;
      reply.body = content.value_or(std::string());
      reply.contentType = "application/octet-stream";
      WriteReply(res, std::move(reply), fault);
    });
    http->Post("/admin/update_file", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      const std::string name = FieldOf(req, "name");
      if (FieldOf(req, "remove") == "1") {
        updateFiles.Remove(name);
      } else if (!updateFiles.Put(name, FieldOf(req, "content"))) {
        WriteReply(res, Reply::Error(kErrBadParam, "name is not plain"), std::nullopt);
        return;
      }
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    // The names of the update host's files asked for, oldest first, one a line.
    http->Get("/admin/update_requests", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      std::string body;
      for (const std::string& name : updateFiles.Asked()) body += name + "\n";
      res.set_content(body, "text/plain; charset=utf-8");
    });
  }

  // The remaining admin doors: photos, the safe box, the mobile check, the faults' list.
  void AdminStateRoutes() {
    RegisterPhotoAdmin(*service, *http, AdminGate());
    RegisterSafeBoxAdmin(*service, *http, AdminGate());
    RegisterMobileCheckAdmin(*http, *mobileCheck, AdminGate());
    // The faults not yet used up, one "method count" line each: a delayed fault leaves the
    // list as soon as its request arrives.
    http->Get("/admin/faults", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      std::string body;
      for (const Fault& f : service->faults().Pending()) body += f.method + " " + std::to_string(f.count) + "\n";
      res.set_content(body, "text/plain; charset=utf-8");
    });
    http->Post("/admin/faults/clear", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      service->faults().Clear();
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
    // A command held between two of its steps or before its answer (HoldPoints): "action" arm
    // ("count" requests, "point" "answer" for the answer, "let_go" 1 to let them go once they
    // are all held), wait (answers once the hold is full, errno 1000 after "timeout_ms") or
    // release.
    http->Post("/admin/hold", [this](const httplib::Request& req, httplib::Response& res) {
      if (!AdminAllowed(req, res)) return;
      const std::string method = req.get_param_value("method");
      const std::string action = req.get_param_value("action");
      HoldPoints& holds = service->holds();
      if (method.empty()) return WriteReply(res, Reply::Error(kErrBadParam, "no method"), std::nullopt);
      if (action == "arm") {
        HoldPoints::Hold hold;
        if (req.has_param("count")) hold.count = std::max(1, std::atoi(req.get_param_value("count").c_str()));
        if (req.get_param_value("point") == "answer") hold.point = HoldPoints::Point::kAnswer;
        hold.letGoWhenFull = req.get_param_value("let_go") == "1";
        holds.Arm(method, hold);
      } else if (action == "release") {
        holds.Release(method);
      } else if (action != "wait" || !holds.WaitHeld(method, std::atoi(req.get_param_value("timeout_ms").c_str()))) {
        return WriteReply(res, Reply::Error(kErrBadParam, "not held"), std::nullopt);
      }
      WriteReply(res, Reply::Xml(XmlReply().Finish()), std::nullopt);
    });
  }
};

Server::Server(Settings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = std::move(settings); }

Server::~Server() {
  Stop();
  std::unique_lock<std::mutex> lock(impl_->runMutex);
  impl_->runCv.wait(lock, [&] { return !impl_->running; });
}

bool Server::Bind() {
  Impl& d = *impl_;
  if (d.settings.dataDir.empty() || d.http) return false;
  d.service = std::make_unique<Service>(d.settings);
  SSL_CTX* tls = nullptr;
  if (d.settings.tls) {
    fs::create_directories(d.settings.dataDir + "/tls");
    d.certPath = d.settings.dataDir + "/tls/cert.pem";
    std::string keyPath = d.settings.dataDir + "/tls/key.pem";
    if (!MakeCertificate(d.certPath, keyPath)) return false;
    tls = SSL_CTX_new(TLS_server_method());
    if (!tls || SSL_CTX_use_certificate_chain_file(tls, d.certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (tls) SSL_CTX_free(tls);
      return false;
    }
    SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
    d.service->scheme = "https";
  }
  FrontLimits limits;
  limits.idleMs = d.settings.idleTimeoutSeconds * 1000;
  limits.headMs = d.settings.headTimeoutSeconds * 1000;
  limits.ioMs = d.settings.ioTimeoutSeconds * 1000;
  limits.workers = static_cast<size_t>(std::max(4, d.settings.threads));
  // Whole-file uploads stream up to the largest file; everything else is far smaller.
  limits.maxBody = d.settings.maxFileSize + (int64_t(16) << 20);
  d.http = std::make_unique<Front>(limits, tls);
  d.http->set_payload_max_length(static_cast<size_t>(limits.maxBody));
  d.Routes();
  d.port = d.http->Bind(d.settings.listenHost, d.settings.port);
  if (d.port <= 0) return false;
  port_ = d.port;
  d.service->selfAddress = d.settings.listenHost + ":" + std::to_string(d.port);
  return true;
}

void Server::Run() {
  {
    std::lock_guard<std::mutex> lock(impl_->runMutex);
    if (!impl_->http || impl_->running || impl_->stopRequested) return;
    impl_->running = true;
  }
  impl_->http->Run();
  std::lock_guard<std::mutex> lock(impl_->runMutex);
  impl_->running = false;
  impl_->runCv.notify_all();
}

void Server::Stop() {
  std::lock_guard<std::mutex> lock(impl_->runMutex);
  impl_->stopRequested = true;
  // Long polls end first, so that the workers holding them can finish.
  if (impl_->service) impl_->service->Shutdown();
  if (impl_->http) impl_->http->Stop();
}

std::string Server::BaseUrl() const {
  return (impl_->settings.tls ? "https://" : "http://") + impl_->settings.listenHost + ":" + std::to_string(port_);
}

std::string Server::CertificatePath() const { return impl_->certPath; }

}  // namespace cloudservice
