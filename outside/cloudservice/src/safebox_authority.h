// The safe box's password and its session keys, as the Authority and SFile families see
// them. An account's safe box is enabled (by an admin endpoint standing in for the service's
// web page) with a password, kept only as the hex MD5 the clients send. An accepted password
// check hands out a random session key with a life in seconds; every SFile request must carry
// a live key ("safe_key"), and SFile.saveSafeKey renews it. Wrong passwords are counted:
//
//   tries 1, 2 -> 31305   3 -> 31306   4 -> 31307   5 and more -> 31304 (blocked: even the
//   right password is refused until the admin endpoint enables the safe box again)
//
// Admin endpoint (header "X-Admin-Token"):
//   POST /admin/safebox   qid, pass (the password in clear; stored as its MD5), key_life
//                         (seconds, default 600), expire_keys=1 (ends every key held now)
#pragma once
#include <optional>
#include <string>

#include "admin_check.h"
#include "service.h"

namespace cloudservice {

enum SafeBoxErrno : int {
  kErrSafeBoxKey = 1002,          // no live session key
  kErrSafeBoxNotEnabled = 31203,
  kErrSafeBoxBlocked = 31304,
  kErrSafeBoxWrongPass = 31305,
  kErrSafeBoxVerify = 31306,
  kErrSafeBoxVerifyAgain = 31307,
  kErrSafeBoxTooMany = 3401,      // more than 8000 items in one transport
};

struct SafeBoxKeyGrant {
  std::string key;
  int64_t life = 0;  // seconds
};

// Enables (or re-enables, resetting the wrong tries) the owner's safe box.
void EnableSafeBox(Service& service, const Account& owner, const std::string& passMd5Hex, int64_t keyLife);
// Ends every key of the owner's safe box.
void ExpireSafeBoxKeys(Service& service, const Account& owner);
bool SafeBoxEnabled(Service& service, const Account& owner);
// 0 and a new key when `passMd5Hex` is the password's MD5; else the error number.
int CheckSafeBoxPass(Service& service, const Account& owner, const std::string& passMd5Hex, SafeBoxKeyGrant* out);
// True when `key` is a live key of the owner's safe box; `renew` starts its life anew.
bool SafeBoxKeyLive(Service& service, const Account& owner, const std::string& key, bool renew = false,
                    int64_t* life = nullptr);
// The Set-Cookie header of a key.
std::pair<std::string, std::string> SafeKeyCookie(const SafeBoxKeyGrant& grant);

void RegisterSafeBoxAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed);

}  // namespace cloudservice
