// XML replies rewritten as JSON for the clients that ask for "ofmt=json".
#include "json_replies.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace cloudservice {

namespace {

// Parses an XML reply into a tree of elements and writes that tree out as JSON. Reader builds the
// tree by recursive descent and gives null for the whole document at the first thing it can't
// read; Write then walks the tree, and Quote escapes the strings. The callers turn a null tree
// into an empty string, which ApplyReplyFormat takes as a sign to leave the reply as XML. Each
// element owns its children, so the tree is freed with its root.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<Element>> children;
  std::string text;
};

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". Entities other than the five named ones, numeric ones included, are kept as written, as is
// the rest of a text whose "&" has no ";" after it.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t semi = text.find(';', i);
    if (semi == std::string::npos) return out + text.substr(i);
    const std::string entity = text.substr(i + 1, semi - i - 1);
    if (entity == "amp") out += '&';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else out += "&" + entity + ";";
    i = semi;
  }
  return out;
}

// A reader of the service's own replies: elements, attributes, text; no DTDs or CDATA.
class Reader {
 public:
  // Keeps a reference to the text, not a copy, so the text must outlive the reader.
  explicit Reader(const std::string& text) : s_(text) {}

  std::unique_ptr<Element> Document() {
    Skip();
    if (s_.compare(pos_, 5, "<?xml") == 0) {
      pos_ = s_.find("?>", pos_);
      if (pos_ == std::string::npos) return nullptr;
      pos_ += 2;
      Skip();
    }
    auto root = ReadElement(0);
    Skip();
    // Anything but white space after the root element makes the whole text fail.
    return root && pos_ == s_.size() ? std::move(root) : nullptr;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  std::string Name() {
    const size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                s_[pos_] == '-' || s_[pos_] == '.' || s_[pos_] == ':'))
      ++pos_;
    return s_.substr(start, pos_ - start);
  }
  std::unique_ptr<Element> ReadElement(int depth) {
    // The root has depth 0, and an element at depth 65 fails the document; this bounds the
    // recursion here and later in Write.
    if (depth > 64 || pos_ >= s_.size() || s_[pos_] != '<') return nullptr;
    ++pos_;
    auto element = std::make_unique<Element>();
    element->name = Name();
    if (element->name.empty()) return nullptr;
    for (;;) {
      Skip();
      if (pos_ >= s_.size()) return nullptr;
      if (s_.compare(pos_, 2, "/>") == 0) {
        pos_ += 2;
        return element;
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      std::string name = Name();
      Skip();
      if (name.empty() || pos_ >= s_.size() || s_[pos_] != '=') return nullptr;
      ++pos_;
      Skip();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return nullptr;
      // The value runs to the next quote of the same kind, so the other kind may appear inside it.
      const char quote = s_[pos_++];
      const size_t end = s_.find(quote, pos_);
      if (end == std::string::npos) return nullptr;
      element->attributes.emplace_back(name, Unescape(s_.substr(pos_, end - pos_)));
      pos_ = end + 1;
    }
    for (;;) {
      const size_t lt = s_.find('<', pos_);
      if (lt == std::string::npos) return nullptr;
      // Text is gathered across children: "a<b/>c" leaves "ac" in the text, with b among the
      // children.
      element->text += Unescape(s_.substr(pos_, lt - pos_));
      pos_ = lt;
      if (s_.compare(pos_, 2, "</") == 0) {
        pos_ += 2;
        if (Name() != element->name) return nullptr;
        Skip();
        if (pos_ >= s_.size() || s_[pos_] != '>') return nullptr;
        ++pos_;
        return element;
      }
      // A comment or CDATA section ends up here too; it has no name after the "<", so it fails the
      // document.
      auto child = ReadElement(depth + 1);
      if (!child) return nullptr;
      element->children.push_back(std::move(child));
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
};

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up don't count as below 0x20;
  // they are copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

bool IsInteger(const std::string& text) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // Eleven characters are enough for "-2147483648". A lone "-" keeps i at 0 and fails the digit
  // test.
  if (i >= text.size() || text.size() > 11) return false;
  for (; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

std::string Write(const Element& element) {
  // Text is written only for an element with neither attributes nor children; in any other element
  // it is dropped.
  if (element.attributes.empty() && element.children.empty()) return Quote(element.text);
  std::string out = "{";
  bool first = true;
  auto member = [&](const std::string& name, const std::string& value) {
    out += (first ? "" : ",") + Quote(name) + ":" + value;
    first = false;
  };
  for (const auto& [name, value] : element.attributes)
    member(name, name == "errno" && IsInteger(value) ? value : Quote(value));
  // The map sorts by name, so order keeps the names as they first appear. <r errno="0"><b/><a
  // x="1"/><b/></r> gives {"errno":0,"b":["",""],"a":[{"x":"1"}]}: a single child is still an
  // array, and the root's own name is not written.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const Element*>> byName;
  for (const auto& child : element.children) {
    if (byName[child->name].empty()) order.push_back(child->name);
    byName[child->name].push_back(child.get());
  }
  for (const std::string& name : order) {
    std::string items = "[";
    for (const Element* child : byName[name]) items += (items.size() > 1 ? "," : "") + Write(*child);
    member(name, items + "]");
  }
  return out + "}";
}

}  // namespace

std::string JsonQuote(const std::string& text) { return Quote(text); }

std::string XmlReplyToJson(const std::string& xml) {
  Reader reader(xml);
  auto root = reader.Document();
  return root ? Write(*root) : std::string();
}

void ApplyReplyFormat(const ParamList& query, Reply& reply) {
  if (Find(query, "ofmt") != "json" || reply.status != 200 || reply.contentType.find("xml") == std::string::npos) return;
  std::string json = XmlReplyToJson(reply.body);
  // Even the smallest document gives the two characters of an empty JSON string, so an empty
  // result means that the body did not parse.
  if (json.empty()) return;
  reply.body = std::move(json);
  reply.contentType = "application/json; charset=utf-8";
}

std::string XmlReplyToDataJson(const std::string& xml) {
  Reader reader(xml);
  auto root = reader.Document();
  if (!root) return std::string();
  std::string errnoText = "0", errmsg;
  Element data;
  for (const auto& [name, value] : root->attributes) {
    // A missing errno, or one that is not an integer, is reported as 0.
    if (name == "errno") errnoText = IsInteger(value) ? value : "0";
    else if (name == "errmsg") errmsg = value;
    else data.attributes.emplace_back(name, value);
  }
  data.children = std::move(root->children);
  // Write would turn an element with no attributes or children into a string, so an empty data
  // object is spelled out here. <response errno="5" errmsg="no" n="1"/> gives
  // {"errno":5,"errmsg":"no","data":{"n":"1"}}.
  const std::string body = data.attributes.empty() && data.children.empty() ? "{}" : Write(data);
  return "{\"errno\":" + errnoText + ",\"errmsg\":" + Quote(errmsg) + ",\"data\":" + body + "}";
}

}  // namespace cloudservice
