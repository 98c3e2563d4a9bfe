// Registrar scripts: reading them whole into a tree of keys, then writing or removing it.
#include "com/registrar.h"

#include <cwctype>
#include <vector>

#include "com/oleauto.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace com {
namespace {

constexpr int kMaxDepth = 64;

enum class Flag { Normal, NoRemove, ForceRemove, Delete };

struct Value {
  DWORD type = REG_SZ;
  std::wstring text;
  DWORD number = 0;
  std::vector<BYTE> bytes;
};

struct Node {
  Flag flag = Flag::Normal;
  std::wstring name;
  bool hasDefault = false;
  Value defaultValue;
  std::vector<std::pair<std::wstring, Value>> values;
  std::vector<Node> children;
};

struct RootBlock {
  HKEY root;
  bool classesRoot;
  std::vector<Node> keys;
};

bool EqualNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

struct Token {
  enum Kind { End, Open, Close, Equals, Word } kind = End;
  std::wstring text;
  bool quoted = false;
  int line = 1;
};

class Parser {
 public:
  Parser(const std::wstring& text, const std::map<std::wstring, std::wstring, CRegistrar::NoCase>& table)
      : m_text(text), m_table(table) {}

  bool Parse(std::vector<RootBlock>& out) {
    for (;;) {
      Token t;
      if (!Next(t)) return false;
      if (t.kind == Token::End) return true;
      if (t.kind != Token::Word) return Fail(t.line, L"a root key such as HKCR was expected");
      RootBlock block{};
      if (!RootOf(t.text, block)) return Fail(t.line, L"unknown root key '" + t.text + L"'");
      Token open;
      if (!Next(open)) return false;
      if (open.kind != Token::Open) return Fail(open.line, L"'{' was expected after the root key");
      if (!ParseKeys(block.keys, nullptr, 1)) return false;
      out.push_back(std::move(block));
    }
  }

  const std::wstring& Error() const { return m_error; }

 private:
  static bool RootOf(const std::wstring& name, RootBlock& block) {
    struct R {
      const wchar_t* a;
      const wchar_t* b;
      HKEY key;
    } roots[] = {{L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                 {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                 {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                 {L"HKU", L"HKEY_USERS", HKEY_USERS}};
    for (const R& r : roots)
      if (EqualNoCase(name, r.a) || EqualNoCase(name, r.b)) {
        block.root = r.key;
        block.classesRoot = r.key == HKEY_CLASSES_ROOT;
        return true;
      }
    return false;
  }

  // Keys (and, inside a key, "val" lines) up to the closing brace of the block.
  bool ParseKeys(std::vector<Node>& keys, Node* owner, int depth) {
    for (;;) {
      Token t;
      if (!Next(t)) return false;
      if (t.kind == Token::Close) return true;
      if (t.kind == Token::End) return Fail(t.line, L"'}' is missing at the end of the script");
      if (t.kind != Token::Word) return Fail(t.line, L"a key name was expected");
      if (!t.quoted && EqualNoCase(t.text, L"val")) {
        if (!owner) return Fail(t.line, L"'val' is allowed only inside a key");
        Token name, eq;
        if (!Next(name)) return false;
        if (name.kind != Token::Word) return Fail(name.line, L"a value name was expected after 'val'");
        if (!Next(eq)) return false;
        if (eq.kind != Token::Equals) return Fail(eq.line, L"'=' was expected after the value name");
        Value v;
        if (!ParseValue(v)) return false;
        owner->values.emplace_back(name.text, std::move(v));
        continue;
      }
      Node node;
      if (!t.quoted) {
        if (EqualNoCase(t.text, L"NoRemove")) node.flag = Flag::NoRemove;
        else if (EqualNoCase(t.text, L"ForceRemove")) node.flag = Flag::ForceRemove;
        else if (EqualNoCase(t.text, L"Delete")) node.flag = Flag::Delete;
      }
      if (node.flag != Flag::Normal) {
        if (!Next(t)) return false;
        if (t.kind != Token::Word) return Fail(t.line, L"a key name was expected after the flag");
      }
      if (t.text.empty()) return Fail(t.line, L"a key name is empty");
      node.name = t.text;
      Token after;
      if (!Peek(after)) return false;
      if (after.kind == Token::Equals) {
        Next(after);
        node.hasDefault = true;
        if (!ParseValue(node.defaultValue)) return false;
        if (!Peek(after)) return false;
      }
      if (after.kind == Token::Open) {
        Next(after);
        if (depth + 1 > kMaxDepth) return Fail(after.line, L"keys are nested too deeply");
        if (!ParseKeys(node.children, &node, depth + 1)) return false;
      }
      keys.push_back(std::move(node));
    }
  }

  bool ParseValue(Value& v) {
    Token type, value;
    if (!Next(type)) return false;
    if (type.kind != Token::Word || type.quoted) return Fail(type.line, L"a value type (s, d or b) was expected");
    if (!Next(value)) return false;
    if (value.kind != Token::Word) return Fail(value.line, L"a value was expected after the type");
    if (EqualNoCase(type.text, L"s")) {
      v.type = REG_SZ;
      v.text = value.text;
      return true;
    }
    if (EqualNoCase(type.text, L"d")) {
      v.type = REG_DWORD;
      const std::wstring& s = value.text;
      unsigned long long n = 0;
      size_t i = 0;
      int base = 10;
      if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        base = 16;
        i = 2;
      }
      if (i >= s.size()) return Fail(value.line, L"'" + s + L"' is not a number");
      for (; i < s.size(); ++i) {
        int d = win::HexDigitValue(s[i]);
        if (d < 0 || d >= base) return Fail(value.line, L"'" + s + L"' is not a number");
        n = n * base + static_cast<unsigned>(d);
        if (n > 0xFFFFFFFFull) return Fail(value.line, L"'" + s + L"' does not fit 32 bits");
      }
      v.number = static_cast<DWORD>(n);
      return true;
    }
    if (EqualNoCase(type.text, L"b")) {
      v.type = REG_BINARY;
      const std::wstring& s = value.text;
      if (s.size() % 2) return Fail(value.line, L"binary data needs two hexadecimal digits a byte");
      for (size_t i = 0; i < s.size(); i += 2) {
        int hi = win::HexDigitValue(s[i]), lo = win::HexDigitValue(s[i + 1]);
        if (hi < 0 || lo < 0) return Fail(value.line, L"'" + s + L"' is not hexadecimal data");
        v.bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
      }
      return true;
    }
    return Fail(type.line, L"unknown value type '" + type.text + L"'");
  }

  bool Peek(Token& t) {
    size_t pos = m_pos;
    int line = m_line;
    bool ok = Next(t);
    m_pos = pos;
    m_line = line;
    return ok;
  }

  bool Next(Token& t) {
    while (m_pos < m_text.size() && std::iswspace(m_text[m_pos])) {
      if (m_text[m_pos] == L'\n') ++m_line;
      ++m_pos;
    }
    t = Token{};
    t.line = m_line;
    if (m_pos >= m_text.size()) return true;
    wchar_t c = m_text[m_pos];
    auto spaceAfter = [&](size_t at) { return at >= m_text.size() || std::iswspace(m_text[at]); };
    if (c == L'{' && spaceAfter(m_pos + 1)) {
      ++m_pos;
      t.kind = Token::Open;
      return true;
    }
    if (c == L'}') {
      ++m_pos;
      t.kind = Token::Close;
      return true;
    }
    if (c == L'=') {
      ++m_pos;
      t.kind = Token::Equals;
      return true;
    }
    std::wstring raw;
    t.kind = Token::Word;
    if (c == L'\'') {
      t.quoted = true;
      ++m_pos;
      for (;;) {
        if (m_pos >= m_text.size()) return Fail(t.line, L"a quoted text is not closed");
        wchar_t q = m_text[m_pos++];
        if (q == L'\n') ++m_line;
        if (q == L'\'') {
          if (m_pos < m_text.size() && m_text[m_pos] == L'\'') {
            raw += L'\'';
            ++m_pos;
            continue;
          }
          break;
        }
        raw += q;
      }
    } else {
      while (m_pos < m_text.size() && !std::iswspace(m_text[m_pos]) && m_text[m_pos] != L'=' &&
             m_text[m_pos] != L'\'')
        raw += m_text[m_pos++];
    }
    return Expand(raw, t.line, t.text);
  }

  bool Expand(const std::wstring& raw, int line, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != L'%') {
        out += raw[i];
        continue;
      }
      size_t close = raw.find(L'%', i + 1);
      if (close == std::wstring::npos) return Fail(line, L"a '%' has no closing '%' in '" + raw + L"'");
      if (close == i + 1) {
        out += L'%';
      } else {
        std::wstring name = raw.substr(i + 1, close - i - 1);
        auto it = m_table.find(name);
        if (it == m_table.end()) return Fail(line, L"nothing replaces %" + name + L"%");
        out += it->second;
      }
      i = close;
    }
    return true;
  }

  bool Fail(int line, const std::wstring& what) {
    if (m_error.empty()) m_error = L"line " + std::to_wstring(line) + L": " + what;
    return false;
  }

  const std::wstring& m_text;
  const std::map<std::wstring, std::wstring, CRegistrar::NoCase>& m_table;
  size_t m_pos = 0;
  int m_line = 1;
  std::wstring m_error;
};

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

bool Missing(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_KEY_DELETED; }

HRESULT SetValue(HKEY key, const wchar_t* name, const Value& v) {
  LSTATUS s;
  if (v.type == REG_SZ)
    s = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                       static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t)));
  else if (v.type == REG_DWORD)
    s = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof(DWORD));
  else
    s = RegSetValueExW(key, name, 0, REG_BINARY, v.bytes.data(), static_cast<DWORD>(v.bytes.size()));
  return FromStatus(s);
}

HRESULT RegisterNode(HKEY root, const std::wstring& path, const Node& node) {
  if (node.flag == Flag::Delete || node.flag == Flag::ForceRemove) {
    LSTATUS s = RegDeleteTreeW(root, path.c_str());
    if (s != ERROR_SUCCESS && !Missing(s)) return FromStatus(s);
    if (node.flag == Flag::Delete) return S_OK;
  }
  HKEY key = nullptr;
  LSTATUS s = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
  if (s != ERROR_SUCCESS) return FromStatus(s);
  HRESULT hr = S_OK;
  if (node.hasDefault) hr = SetValue(key, nullptr, node.defaultValue);
  for (size_t i = 0; SUCCEEDED(hr) && i < node.values.size(); ++i)
    hr = SetValue(key, node.values[i].first.c_str(), node.values[i].second);
  RegCloseKey(key);
  for (size_t i = 0; SUCCEEDED(hr) && i < node.children.size(); ++i)
    hr = RegisterNode(root, path + L"\\" + node.children[i].name, node.children[i]);
  return hr;
}

// Removes what the node wrote; answers the first failure but goes on with the rest.
HRESULT UnregisterNode(HKEY root, const std::wstring& path, const Node& node) {
  if (node.flag == Flag::Delete) return S_OK;
  if (node.flag == Flag::ForceRemove) {
    LSTATUS s = RegDeleteTreeW(root, path.c_str());
    return Missing(s) ? S_OK : FromStatus(s);
  }
  HKEY key = nullptr;
  LSTATUS s = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (Missing(s)) return S_OK;
  if (s != ERROR_SUCCESS) return FromStatus(s);
  HRESULT first = S_OK;
  for (const Node& child : node.children) {
    HRESULT hr = UnregisterNode(root, path + L"\\" + child.name, child);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  if (node.flag == Flag::NoRemove) {
    RegCloseKey(key);
    return first;
  }
  for (const auto& [name, value] : node.values) RegDeleteValueW(key, name.c_str());
  wchar_t name[16];
  DWORD len = 16;
  LSTATUS more = RegEnumKeyExW(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  // Keys that the script did not write keep their parent.
  if (more == ERROR_NO_MORE_ITEMS) {
    s = RegDeleteKeyW(root, path.c_str());
    if (s != ERROR_SUCCESS && !Missing(s) && SUCCEEDED(first)) first = FromStatus(s);
  }
  return first;
}

}  // namespace

bool CRegistrar::NoCase::operator()(const std::wstring& a, const std::wstring& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void CRegistrar::AddReplacement(const std::wstring& name, const std::wstring& value) { m_replacements[name] = value; }
void CRegistrar::ClearReplacements() { m_replacements.clear(); }

HRESULT CRegistrar::Register(std::string_view script) { return Run(script, 1); }
HRESULT CRegistrar::Unregister(std::string_view script) { return Run(script, 2); }
HRESULT CRegistrar::Check(std::string_view script) { return Run(script, 0); }

HRESULT CRegistrar::Run(std::string_view script, int mode) {
  m_error.clear();
  std::wstring text;
  if (!win::Utf8ToWideStrict(script, text)) {
    m_error = L"the script is not UTF-8 text";
    return DISP_E_EXCEPTION;
  }
  std::vector<RootBlock> blocks;
  Parser parser(text, m_replacements);
  if (!parser.Parse(blocks)) {
    m_error = parser.Error();
    return DISP_E_EXCEPTION;
  }
  if (mode == 0) return S_OK;
  HRESULT first = S_OK;
  auto place = [&](const RootBlock& b, const Node& n, HKEY& root) {
    root = b.root;
    if (b.classesRoot && m_perUser) {
      root = HKEY_CURRENT_USER;
      return L"Software\\Classes\\" + n.name;
    }
    return n.name;
  };
  if (mode == 1) {
    for (const RootBlock& b : blocks)
      for (const Node& n : b.keys) {
        HKEY root;
        std::wstring path = place(b, n, root);
        HRESULT hr = RegisterNode(root, path, n);
        if (FAILED(hr)) {
          m_error = L"writing " + path + L" failed";
          return hr;
        }
      }
    return S_OK;
  }
  // Unregistration takes the blocks from last to first, as they were written.
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
    for (auto n = b->keys.rbegin(); n != b->keys.rend(); ++n) {
      HKEY root;
      std::wstring path = place(*b, *n, root);
      HRESULT hr = UnregisterNode(root, path, *n);
      if (FAILED(hr) && SUCCEEDED(first)) {
        first = hr;
        m_error = L"removing " + path + L" failed";
      }
    }
  return first;
}

}  // namespace com
