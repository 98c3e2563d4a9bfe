// The safe box's password, wrong-try count and session keys (see safebox_authority.h), and
// the admin endpoint that enables a safe box.
#include "safebox_authority.h"

#include <httplib.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "spaces.h"

namespace cloudservice {

namespace {

// Guards each owner's safe box with a password hash, a count of wrong tries and session keys that
// run out. EnableSafeBox sets the password, CheckSafeBoxPass trades it for a new key, and
// SafeBoxKeyLive tests that key on later requests and may renew it. The state is one map per
// service, by account id, and the functions that read or change it hold its lock throughout. Keys
// are kept only as SHA-256 hashes, so the text of a key exists just in the grant handed out.
struct Authority {
  bool enabled = false;
  std::string passMd5;  // lower-case hex
  int wrongTries = 0;
  int64_t keyLife = 600;
  std::map<std::string, int64_t> keys;  // SHA-256 of a key -> end of its life (seconds)
};

struct Authorities {
  std::mutex lock;
  std::map<int64_t, Authority> owners;
};

Authorities& AuthoritiesOf(Service& service) { return PerService<Authorities>(service); }

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// Keys handed out before stay live when the password changes; ExpireSafeBoxKeys ends them. A
// keyLife of 0 or less keeps the present life, 600 seconds at first.
void EnableSafeBox(Service& service, const Account& owner, const std::string& passMd5Hex, int64_t keyLife) {
  Authorities& all = AuthoritiesOf(service);
  std::lock_guard<std::mutex> hold(all.lock);
  Authority& a = all.owners[owner.id];
  a.enabled = true;
  a.passMd5 = Lower(passMd5Hex);
  a.wrongTries = 0;
  if (keyLife > 0) a.keyLife = keyLife;
}

void ExpireSafeBoxKeys(Service& service, const Account& owner) {
  Authorities& all = AuthoritiesOf(service);
  std::lock_guard<std::mutex> hold(all.lock);
  // Uses find, not indexing, so that asking about an owner does not create an entry.
  auto it = all.owners.find(owner.id);
  if (it != all.owners.end()) it->second.keys.clear();
}

bool SafeBoxEnabled(Service& service, const Account& owner) {
  Authorities& all = AuthoritiesOf(service);
  std::lock_guard<std::mutex> hold(all.lock);
  auto it = all.owners.find(owner.id);
  return it != all.owners.end() && it->second.enabled;
}

int CheckSafeBoxPass(Service& service, const Account& owner, const std::string& passMd5Hex, SafeBoxKeyGrant* out) {
  Authorities& all = AuthoritiesOf(service);
  std::lock_guard<std::mutex> hold(all.lock);
  auto it = all.owners.find(owner.id);
  if (it == all.owners.end() || !it->second.enabled) return kErrSafeBoxNotEnabled;
  Authority& a = it->second;
  // Stands before the comparison, so the right password neither passes nor resets the count once
  // five tries have failed.
  if (a.wrongTries >= 5) return kErrSafeBoxBlocked;
  // Text of another length than an MD5's 32 hex digits counts as a wrong try as well.
  if (passMd5Hex.size() != 32 || !ConstantTimeEqual(Lower(passMd5Hex), a.passMd5)) {
    ++a.wrongTries;
    if (a.wrongTries <= 2) return kErrSafeBoxWrongPass;
    if (a.wrongTries == 3) return kErrSafeBoxVerify;
    if (a.wrongTries == 4) return kErrSafeBoxVerifyAgain;
    // Reached by the fifth wrong try itself, which is thus already answered as blocked.
    return kErrSafeBoxBlocked;
  }
  a.wrongTries = 0;
  out->key = RandomToken(32);
  out->life = a.keyLife;
  // Earlier keys stay in the map, so several sessions can be live at once.
  a.keys[Sha256Hex(out->key)] = Now() + a.keyLife;
  return 0;
}

bool SafeBoxKeyLive(Service& service, const Account& owner, const std::string& key, bool renew, int64_t* life) {
  if (key.empty()) return false;
  Authorities& all = AuthoritiesOf(service);
  std::lock_guard<std::mutex> hold(all.lock);
  auto it = all.owners.find(owner.id);
  if (it == all.owners.end() || !it->second.enabled) return false;
  auto k = it->second.keys.find(Sha256Hex(key));
  if (k == it->second.keys.end()) return false;
  const int64_t now = Now();
  // The last second still counts: a key granted at 1000 for 600 seconds is live at 1600 and gone
  // at 1601. Apart from ExpireSafeBoxKeys, keys that ran out are dropped only here, when they are
  // presented.
  if (k->second < now) {
    it->second.keys.erase(k);
    return false;
  }
  // Uses the owner's present life, which may differ from the one the key was granted with.
  if (renew) k->second = now + it->second.keyLife;
  // This is the full life, not the time left.
  if (life) *life = it->second.keyLife;
  return true;
}

std::pair<std::string, std::string> SafeKeyCookie(const SafeBoxKeyGrant& grant) {
  return {"Set-Cookie", "safe_key=" + grant.key + "; Max-Age=" + std::to_string(grant.life) + "; path=/; HttpOnly"};
}

void RegisterSafeBoxAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed) {
  // The handler keeps a reference to the service, which has to outlive the HTTP server.
  http.Post("/admin/safebox", [&service, adminAllowed](const httplib::Request& req, httplib::Response& res) {
    if (!adminAllowed(req, res)) return;
    auto owner = service.store().AccountByQid(req.get_param_value("qid"));
    Reply reply = Reply::Xml(XmlReply().Finish());
    if (!owner) {
      reply = Reply::Error(kErrNotFound, "no such account");
    } else {
      if (req.has_param("pass")) {
        const std::string life = req.get_param_value("key_life");
        // A missing key_life reads as 0, which leaves the life as it is.
        EnableSafeBox(service, *owner, Md5Hex(req.get_param_value("pass")), std::strtoll(life.c_str(), nullptr, 10));
        SafeBoxOf(service, *owner);
      }
      // Comes after enabling, so one request can set a new password and end the old keys; without
      // "pass" it only ends keys.
      if (req.get_param_value("expire_keys") == "1") ExpireSafeBoxKeys(service, *owner);
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
  });
}

}  // namespace cloudservice
