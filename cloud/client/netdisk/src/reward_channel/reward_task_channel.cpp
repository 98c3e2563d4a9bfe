// The reward tasks' channel over skydesk's API commands (see reward_task_channel.h).
#include "netdisk/reward_task_channel.h"

#include <algorithm>

#include "commands/cloud_api_link.h"
#include "commands/cloud_cmd.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"

namespace netdisk {

namespace {

// What a command posts to the channel's window when its task has ended.
constexpr UINT kCommandDone = WM_USER + 1;
constexpr const wchar_t* kSinkClass = L"RewardTaskChannel";

void RegisterSinkClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = procedure;
    cls.lpszClassName = kSinkClass;
    return RegisterClassW(&cls) != 0;
  }();
  (void)registered;
}

}  // namespace

// One request on its way, with the window and message its reply goes to.
class CRewardTaskChannel::Command : public skydesk::CloudCmd {
 public:
  Command(HWND target, UINT message) : target_(target), message_(message) {}

  // The reply's body; empty when the request got no usable answer.
  std::string ReplyBody() const {
    if (Error().type != skydesk::kCmdOk || Body() == nullptr) return {};
    return std::string(Body(), BodyLength());
  }
  // Hands the body to the caller's window; a window that is gone gets nothing.
  void PostReply(std::string body) const {
    const LPARAM reply = MakeReplyBody(std::move(body));
    if (!(target_ && IsWindow(target_) && PostMessageW(target_, message_, 0, reply))) TakeReplyBody(reply);
  }

 private:
  HWND target_;
  UINT message_;
};

CRewardTaskChannel::CRewardTaskChannel() {
  RegisterSinkClass(&CRewardTaskChannel::SinkProc);
  sink_ = CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (sink_) SetWindowLongPtrW(sink_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CRewardTaskChannel::~CRewardTaskChannel() {
  // Released tasks raise no more events; notices already queued die with the window.
  for (auto& command : pending_) command->Reset();
  pending_.clear();
  if (sink_) {
    SetWindowLongPtrW(sink_, GWLP_USERDATA, 0);
    DestroyWindow(sink_);
  }
}

bool CRewardTaskChannel::IsLoggedIn() const {
  if (!skydesk::IsCloudApiBound()) return false;
  auto token = std::make_unique<skydesk::CUserToken>();  // 9 KiB: not on the stack
  token->Fill();
  return token->token[0] != 0;
}

bool CRewardTaskChannel::Send(const std::string& method, const std::vector<std::pair<std::string, std::string>>& params,
                              HWND window, UINT message) {
  if (!sink_ || !IsLoggedIn()) return false;
  auto token = std::make_unique<skydesk::CUserToken>();
  token->Fill();
  CSignRequest cookies;
  cookies.AddParam("token", token->token);
  for (const auto& [name, value] : params) cookies.AddParam(name.c_str(), value.c_str());
  auto command = std::make_unique<Command>(window, message);
  const CString wideMethod = win::Utf8ToWide(method).c_str();
  command->Request(wideMethod, kRewardTaskServerKind, sink_, kCommandDone, cookies);
  IHttpTask* task = command->Task();
  if (task == nullptr) return false;
  if (!task->Start(0, command->Url().GetString())) {
    command->Reset();
    return false;
  }
  skydesk::CloudCmdLog(L"[req] %s", wideMethod);
  pending_.push_back(std::move(command));
  return true;
}

LRESULT CRewardTaskChannel::SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CRewardTaskChannel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == kCommandDone && self) {
    self->OnCommandDone(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CRewardTaskChannel::OnCommandDone(LPARAM notified) {
  // Only a command still held here is read: a notice may outlive its command.
  auto it = std::find_if(pending_.begin(), pending_.end(), [notified](const std::unique_ptr<Command>& c) {
    return reinterpret_cast<LPARAM>(static_cast<skydesk::HttpCommandBase*>(c.get())) == notified;
  });
  if (it == pending_.end()) return;
  std::unique_ptr<Command> command = std::move(*it);
  pending_.erase(it);
  std::string body = command->ReplyBody();
  // The protocol log and the result line, as for the other commands.
  skydesk::CmdDocument document;
  command->ParseResponse(&document);
  skydesk::CloudCmdLog(L"[resp] %s %s", command->Method(), command->Error().Format());
  command->Reset();
  command->PostReply(std::move(body));
}

}  // namespace netdisk
