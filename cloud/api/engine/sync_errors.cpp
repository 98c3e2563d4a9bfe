#include "engine/sync_errors.h"

#include <cwchar>

#include "request/api_env.h"

namespace skyapi {

namespace {

std::wstring WithCode(const wchar_t* format, uint32_t code) {
  wchar_t buffer[256];
  std::swprintf(buffer, 256, format, static_cast<int>(code));
  return buffer;
}

std::wstring Cut(const std::wstring& text) {
  return text.size() > ErrorSlot::kMaxText ? text.substr(0, ErrorSlot::kMaxText) : text;
}

// The drive of a path: the text before its first ":".
std::wstring DriveOf(const std::wstring& path) {
  const size_t colon = path.find(L':');
  return colon == std::wstring::npos ? std::wstring() : path.substr(0, colon);
}

}  // namespace

std::wstring EscapeAmpersands(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&')
      out += text[i];
    else if (i + 1 < text.size() && text[i + 1] == L'&')
      out += L"&&";
    else
      out += L"&&&";
  }
  return out;
}

bool SetErrorSlot(ErrorSlot& slot, uint32_t kind, uint32_t code, const std::wstring& message,
                  const std::wstring& detail) {
  const bool changed = slot.kind != kind || slot.code != code;
  slot.kind = kind;
  slot.code = code;
  slot.text = Cut(message);
  slot.detail = Cut(detail.find(L'&') != std::wstring::npos ? EscapeAmpersands(detail) : detail);
  return changed;
}

ErrorText BuildErrorText(uint32_t kind, uint32_t code, const std::wstring& text, const std::wstring& engineRoot) {
  ErrorText e;
  e.popup = true;
  switch (kind) {
    case kErrLogic:
      switch (code) {
        case kCodeTooManyFiles: e.message = L"您的文件数量超出了限制，请手动删除部分文件"; break;
        case kCodeNotFound: e.message = WithCode(L"错误%d: 文件不存在", code); break;
        case kCodeParentNotFound: e.message = WithCode(L"错误%d: 上一级文件夹不存在", code); break;
        case kCodeNameExists: e.message = WithCode(L"错误%d: 同名文件已存在", code); break;
        case kCodeSourceNotFound: e.message = WithCode(L"错误%d: 源文件不存在", code); break;
        case kCodeTargetNotFound: e.message = WithCode(L"错误%d: 目标文件不存在", code); break;
        case kCodeBadName:
        case kCodeBadNameChars: e.message = WithCode(L"错误%d: 文件名不合法", code); break;
        case kCodeNameTooLong: e.message = WithCode(L"错误%d: 文件名太长", code); break;
        default: e.message = WithCode(L"错误%d: 服务器忙，请稍候重试", code); break;
      }
      break;
    case kErrCloudFull: e.message = L"您的云盘空间不足，无法上传"; break;
    case kErrActivation: e.message = L"今日体验名额已用完，请明天再试"; e.popup = false; break;
    case kErrClientTooOld: e.message = L"请升级到最新版本"; e.popup = false; break;
    case kErrLoginRefused:
      e.popup = false;
      if (code == kCodeIpUsersExceeded)
        e.message = L"登录失败(本IP注册用户超限)";
      else if (code == kCodeNoValidReply)
        e.message = L"登录失败，请检查您的网络";
      else
        e.message = WithCode(L"登录失败(%d)", code);
      break;
    case kErrServerMessage: e.message = text; break;
    case kErrPassword: e.message = L"密码错误"; e.popup = false; break;
    case kErrFileTooLarge: e.message = L"单文件大小超出您等级的限制"; break;
    case kErrNetwork:
      e.normal = true;
      e.popup = false;
      e.message = code == 12007 ? std::wstring(L"无法解析服务器域名") : WithCode(L"无法连接服务器(%d)", code);
      break;
    case kErrServer:
      e.normal = true;
      e.popup = false;
      e.message = (code == 404 || code == 502 || code == 514) ? WithCode(L"网络异常(%d)，请检查网络", code)
                                                              : WithCode(L"服务不可用(%d)", code);
      break;
    case kErrServerData: e.message = L"数据校验错误"; break;
    case kErrDiskFull:
    case kErrFat32Limit: {
      const std::wstring drive = DriveOf(text.empty() ? engineRoot : text);
      if (kind == kErrDiskFull)
        e.message = drive.empty() ? std::wstring(L"目标位置磁盘空间不足") : drive + L"盘空间不足";
      else
        e.message = drive.empty() ? std::wstring(L"目标位置不支持4G以上文件，请转换为NTFS分区")
                                  : drive + L"盘的FAT32分区不支持4G以上文件，请转换为NTFS分区";
      break;
    }
    case kErrDiskWrite: e.message = L"磁盘写入失败"; break;
    case kErrDiskDir: e.message = L"文件夹创建失败"; break;
    case kErrFileUsing: e.message = L"文件被占用中，无法更新"; break;
    case kErrNameTooLong: e.message = L"文件名长度超过系统限制"; break;
    case kErrPausedAtEnd: e.message = L"下载完成时暂停同步"; e.popup = false; break;
    case kErrNeedActivation: e.message = L"需要激活"; e.popup = false; break;
    default:
      e.message = WithCode(L"错误%d", kind);
      if (code != 0) e.message += WithCode(L"(%d)", code);
      break;
  }
  return e;
}

bool ErrorNeedsUser(uint32_t kind, uint32_t code, bool signingIn) {
  switch (kind) {
    case kErrCloudFull:
    case kErrActivation:
    case kErrClientTooOld:
    case kErrDiskFull:
    case kErrFat32Limit:
    case kErrNeedActivation:
    case kErrPausedAtEnd:
      return true;
    // After the sign-in the engine reports failed listing replies with the login kind too.
    case kErrLoginRefused:
    case kErrPassword:
      return signingIn;
    case kErrLogic:
      return code == kCodeTooManyFiles;  // too many files in the account
    default:
      return false;
  }
}

std::wstring ShortenForPopup(const std::wstring& path, size_t reportLength) {
  if (reportLength <= 100) return path;
  const size_t tail = path.size() < 40 ? path.size() : 40;
  return path.substr(0, 40) + L"..." + path.substr(path.size() - tail);
}

}  // namespace skyapi
