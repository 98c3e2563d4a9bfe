// The base of the API commands whose replies are JSON (the photo albums'). One object is
// one command: it builds a signed address with "ofmt=json&", sends it by GET, form POST or
// multipart POST, hands the finished task to its host's queue (event 3025 with the task
// id), and on the host's worker turns the reply into a JSON value with "errno" and
// "errmsg". The host (the album command manager) creates the tasks, names the commands,
// keeps the protocol dump and runs the queue.
#pragma once
#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commands/cmd_error.h"
#include "foundation/sign_request.h"
#include "mfc/cstring.h"
#include "netul/netul.h"

namespace skydesk {

// The queue event that carries a finished JSON command (wParam: none, lParam: task id).
constexpr UINT kJsonCmdFinishedEvent = 3025;
// A young command's transient network errors are dropped while the library still reports
// a connection: the library retries on its own during its first 30 minutes.
constexpr DWORD kJsonCmdGraceMs = 1800000;
// Library error that stands for "the connection was reset"; reported as 12030.
constexpr int32_t kLibraryErrorIoPending = 997;
constexpr int32_t kReportedConnectionAborted = 12030;

class IJsonCmdHost {
 public:
  virtual IHttpTask* CreateHttpTask() = 0;
  virtual CString GetCmdName(int id) = 0;
  virtual void DumpProtocol(int id, const char* data, uint32_t length) = 0;
  virtual void Post(UINT event, WPARAM wParam, LPARAM lParam) = 0;
  // The library's named value (e.g. "network_connect"); false when it cannot be read.
  virtual bool GetLibraryValue(const char* name, int* value) = 0;

 protected:
  ~IJsonCmdHost() = default;
};

class CCloudCmdJson : public IHttpTaskCallback {
 public:
  explicit CCloudCmdJson(IJsonCmdHost* host);
  virtual ~CCloudCmdJson();
  CCloudCmdJson(const CCloudCmdJson&) = delete;
  CCloudCmdJson& operator=(const CCloudCmdJson&) = delete;

  // Prepares a command on the main API (not started): signed address + "ofmt=json&",
  // cookies, "xid" for the xid commands, "open_app_id" = "photo".
  void SendSigned(int id, const CString& host, UINT value, const CSignRequest& cookies, const CSignRequest& parameters);
  void StartWithQuery();
  void SendForm(const CSignRequest& fields);
  void AddFormFields(const CSignRequest& fields, bool encode);
  void SendFileData(const void* data, size_t size);
  // Sends a ready address unsigned (GET), keeping the pairs for GetRequestParam.
  void SendPlain(int id, const CString& url, UINT value, const CSignRequest& parameters);
  void AppendQuery(const CSignRequest& parameters);
  // On the host's worker after event 3025.
  Json::Value ParseReply();
  void ReleaseTask();

  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override;

  int GetTaskId() const { return taskId_; }
  int GetCmdId() const { return id_; }
  UINT GetValue() const { return value_; }
  const CString& GetName() const { return name_; }
  const CString& GetUrl() const { return url_; }
  CString GetRequestParam(const wchar_t* name) const;
  CString GetCookieParam(const wchar_t* name) const { return cookies_.GetParam(name); }
  CString GetFormParam(const wchar_t* name) const { return form_.GetParam(name); }
  CString GetResultValue(const CString& key) const;
  void SetResultValue(const CString& key, const CString& value) { results_[key] = value; }
  static bool IsXidCommand(int id);

  int32_t Errno() const { return errno_; }
  int32_t ErrorCode() const { return errorCode_; }
  const CString& ErrorMessage() const { return errmsg_; }
  const CmdError& Error() const { return error_; }
  const HttpTaskResult& Info() const { return info_; }
  // Tests age the command through this.
  void SetCreationTick(DWORD tick) { created_ = tick; }

 private:
  void MergeInto(CSignRequest& list, const CSignRequest& pairs);

  IJsonCmdHost* host_;
  int id_ = 0;
  UINT value_ = 0;
  CString name_;
  CString url_;
  HttpTaskResult info_{};
  DWORD created_ = 0;
  int retry_ = -1;
  CmdError error_;
  int32_t errno_ = 0, errorCode_ = 0;
  CString errmsg_;
  IHttpTask* task_ = nullptr;
  int taskId_ = 0;
  CSignRequest cookies_, query_, form_;
  std::vector<char> buffer_;
  std::map<CString, CString> results_;
};

}  // namespace skydesk
