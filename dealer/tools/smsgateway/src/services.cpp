#include <rapidxml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

#include "smsgateway_client/services.h"

namespace dealer::sms {

namespace {

using Node = rapidxml::xml_node<>;

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LocalName(const Node* node) {
  std::string name(node->name(), node->name_size());
  auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

const Node* FirstElement(const Node* node) {
  const Node* c = node ? node->first_node() : nullptr;
  while (c && c->type() != rapidxml::node_element) c = c->next_sibling();
  return c;
}

const Node* NextElement(const Node* node) {
  const Node* c = node->next_sibling();
  while (c && c->type() != rapidxml::node_element) c = c->next_sibling();
  return c;
}

const Node* Child(const Node* node, const std::string& local) {
  for (const Node* c = FirstElement(node); c; c = NextElement(c))
    if (LocalName(c) == local) return c;
  return nullptr;
}

std::string Attr(const Node* node, const char* name) {
  for (auto* a = node->first_attribute(); a; a = a->next_attribute()) {
    std::string n(a->name(), a->name_size());
    auto colon = n.find(':');
    if ((colon == std::string::npos ? n : n.substr(colon + 1)) == name) return std::string(a->value(), a->value_size());
  }
  return {};
}

std::string Text(const Node* node) { return node ? std::string(node->value(), node->value_size()) : std::string(); }

// A parsed XML document that keeps its buffer alive.
struct Document {
  std::vector<char> buffer;
  rapidxml::xml_document<> doc;
  bool Parse(const std::string& text) {
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    try {
      doc.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
      return false;
    }
    return true;
  }
};

// scheme://host[:port] of a URL, and the rest (path and query).
bool SplitUrl(const std::string& url, std::string* origin, std::string* rest) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos || scheme == 0) return false;
  auto path = url.find('/', scheme + 3);
  if (path == scheme + 3) return false;
  *origin = url.substr(0, path);
  *rest = path == std::string::npos ? "/" : url.substr(path);
  return true;
}

class Fields {
 public:
  explicit Fields(const Node* result) : result_(result) {}
  std::string Str(const char* name) const { return Text(Child(result_, name)); }
  int Int(const char* name) const {
    const Node* n = Child(result_, name);
    if (!n || n->value_size() == 0) return 0;
    std::string text = Text(n);
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX) throw GatewayError("The gateway's reply holds a bad number in " + std::string(name) + ".");
    return static_cast<int>(v);
  }
  void Common(CommonReturn* r) const {
    const Node* code = Child(result_, "RetCode");
    std::string text = Text(code);
    // A reply without a known result code is no success.
    if (text == "Sucess") r->RetCode = RetType::Sucess;
    else if (text == "Faild") r->RetCode = RetType::Faild;
    else throw GatewayError("The gateway's reply holds no known RetCode.");
    r->Msg = Str("Msg");
  }
  const Node* node() const { return result_; }

 private:
  const Node* result_;
};

class Proxy : public IServicesSoap {
 public:
  Proxy(bool useWsdl, std::string address, std::shared_ptr<HttpTransport> transport)
      : useWsdl_(useWsdl), address_(std::move(address)), transport_(std::move(transport)) {}

  CommonReturn HeartBeating(const std::string& Token) override {
    return Call<CommonReturn>("HeartBeating", {{"Token", Token}}, [](const Fields&, CommonReturn&) {});
  }
  DetailsReturn GetStockDetails(const std::string& Token) override {
    return Call<DetailsReturn>("GetStockDetails", {{"Token", Token}}, [](const Fields& f, DetailsReturn& r) {
      r.StockRemain = f.Int("StockRemain");
      r.Points = f.Int("Points");
      r.SendTotal = f.Int("SendTotal");
      r.CurDaySend = f.Int("CurDaySend");
    });
  }
  RetLoginInfo UserLogin(const std::string& UserID, const std::string& Account, const std::string& Password) override {
    return Call<RetLoginInfo>("UserLogin", {{"UserID", UserID}, {"Account", Account}, {"Password", Password}},
                              [](const Fields& f, RetLoginInfo& r) {
                                r.UserID = f.Str("UserID");
                                r.Account = f.Str("Account");
                                r.Token = f.Str("Token");
                                r.Alive = f.Str("Alive");
                                r.Version = f.Str("Version");
                                r.SmsServerAddress = f.Str("SmsServerAddress");
                                r.UserType = f.Int("UserType");
                                r.UserRight = f.Int("UserRight");
                                r.AgentID = f.Int("AgentID");
                                r.SegmentUpperLimit = f.Int("SegmentUpperLimit");
                                r.LongSmsLen = f.Int("LongSmsLen");
                                r.ShortSmsLen = f.Int("ShortSmsLen");
                                r.FetchSendStat = f.Int("FetchSendStat");
                                r.SmsStock = f.Int("SmsStock");
                              });
  }
  CommonReturn UserLogOff(const std::string& Token) override {
    return Call<CommonReturn>("UserLogOff", {{"Token", Token}}, [](const Fields&, CommonReturn&) {});
  }
  CommonReturn PasswordChange(const std::string& Token, const std::string& oldPSW, const std::string& newPSW) override {
    return Call<CommonReturn>("PasswordChange", {{"Token", Token}, {"oldPSW", oldPSW}, {"newPSW", newPSW}},
                              [](const Fields&, CommonReturn&) {});
  }
  JobStatus CreateJob(const std::string& Token, const std::string& Content, int SmsType, const std::string& PostFixNumber) override {
    return Call<JobStatus>("CreateJob",
                           {{"Token", Token}, {"Content", Content}, {"SmsType", std::to_string(SmsType)}, {"PostFixNumber", PostFixNumber}},
                           [](const Fields& f, JobStatus& r) {
                             r.JobID = f.Int("JobID");
                             r.ContentCount = f.Int("ContentCount");
                             r.SvrTime = f.Str("SvrTime");
                           });
  }
  SendStatus MessSendSMS(const std::string& Token, const std::string& Phones, int JobID, const std::string& SendTime) override {
    return Call<SendStatus>("MessSendSMS",
                            {{"Token", Token}, {"Phones", Phones}, {"JobID", std::to_string(JobID)}, {"SendTime", SendTime}}, ReadSend);
  }
  SendStatus DirectSend(const std::string& UserID, const std::string& Account, const std::string& Password, const std::string& Phones,
                        const std::string& Content, const std::string& SendTime, int SendType, const std::string& PostFixNumber) override {
    return Call<SendStatus>("DirectSend",
                            {{"UserID", UserID},
                             {"Account", Account},
                             {"Password", Password},
                             {"Phones", Phones},
                             {"Content", Content},
                             {"SendTime", SendTime},
                             {"SendType", std::to_string(SendType)},
                             {"PostFixNumber", PostFixNumber}},
                            ReadSend);
  }
  CommonReturn CancelJob(const std::string& Token, const std::string& JobIDs) override {
    return Call<CommonReturn>("CancelJob", {{"Token", Token}, {"JobIDs", JobIDs}}, [](const Fields&, CommonReturn&) {});
  }
  RepliedSMS FetchSMS(const std::string& Token) override { return Call<RepliedSMS>("FetchSMS", {{"Token", Token}}, ReadReplied); }
  RepliedSMS DirectFetchSMS(const std::string& UserID, const std::string& Account, const std::string& Password) override {
    return Call<RepliedSMS>("DirectFetchSMS", {{"UserID", UserID}, {"Account", Account}, {"Password", Password}}, ReadReplied);
  }

 private:
  using Params = std::vector<std::pair<const char*, std::string>>;

  static void ReadSend(const Fields& f, SendStatus& r) {
    r.JobID = f.Int("JobID");
    r.OKPhoneCounts = f.Int("OKPhoneCounts");
    r.StockReduced = f.Int("StockReduced");
    r.ErrPhones = f.Str("ErrPhones");
  }

  static void ReadReplied(const Fields& f, RepliedSMS& r) {
    r.Count = f.Int("Count");
    const Node* nodes = Child(f.node(), "Nodes");
    for (const Node* n = FirstElement(nodes); n; n = NextElement(n)) {
      if (LocalName(n) != "SMSGroup") continue;
      r.Nodes.SMSGroup.push_back({Attr(n, "Phone"), Attr(n, "RecDateTime"), Attr(n, "PostFixNumber"), Text(Child(n, "SMSGroup")),
                                  Text(Child(n, "Data")), Text(Child(n, "Base"))});
    }
  }

  const std::string& ns() const { return transport_->settings().ns; }

  // The endpoint: the address itself, or the one the description names for port
  // "ServicesSoap" of service "Services". The description only chooses the path: the
  // scheme, host and port stay those of the configured address, so a description
  // cannot send the account's password to another host.
  std::string Endpoint() {
    if (!endpoint_.empty()) return endpoint_;
    if (!useWsdl_) return endpoint_ = address_;
    HttpReply reply = transport_->Get(address_);
    if (reply.status != 200) throw GatewayError("The service description could not be read (HTTP " + std::to_string(reply.status) + ").");
    Document d;
    if (!d.Parse(reply.body)) throw GatewayError("The service description is not well-formed XML.");
    const Node* definitions = FirstElement(&d.doc);
    std::string location;
    for (const Node* s = FirstElement(definitions); s && location.empty(); s = NextElement(s)) {
      if (LocalName(s) != "service" || Attr(s, "name") != "Services") continue;
      for (const Node* p = FirstElement(s); p; p = NextElement(p)) {
        if (LocalName(p) != "port" || Attr(p, "name") != "ServicesSoap") continue;
        if (const Node* a = Child(p, "address")) location = Attr(a, "location");
      }
    }
    if (location.empty()) throw GatewayError("The service description names no address for port ServicesSoap of service Services.");
    std::string origin, rest, ignored, path;
    if (!SplitUrl(address_, &origin, &ignored)) throw GatewayError("The service address is not a URL: " + address_);
    if (!SplitUrl(location, &ignored, &path)) {
      if (location[0] != '/') throw GatewayError("The service description names a bad endpoint.");
      path = location;
    }
    return endpoint_ = origin + path;
  }

  template <typename Record, typename Reader>
  Record Call(const char* op, const Params& params, Reader read) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><";
    body += op;
    body += " xmlns=\"" + Escape(ns()) + "\">";
    for (const auto& [name, value] : params) {
      if (value.empty()) body += std::string("<") + name + " />";
      else body += std::string("<") + name + ">" + Escape(value) + "</" + name + ">";
    }
    body += std::string("</") + op + "></soap:Body></soap:Envelope>";

    HttpReply reply = transport_->Post(Endpoint(), ns() + op, body);
    // The gateway had the whole request when it answered. Unless the answer is the reply or
    // a refusal (a SOAP fault, an HTTP 4xx), it may follow a call the gateway carried out,
    // such as a text it sent before it failed to answer.
    auto broken = [&](const std::string& what) { return GatewayError(what, reply.outcomeUnknown()); };
    Document d;
    if (!d.Parse(reply.body)) {
      if (reply.status != 200) throw broken("The gateway answered HTTP " + std::to_string(reply.status) + ".");
      throw broken(std::string("The gateway's reply to ") + op + " is not well-formed XML.");
    }
    const Node* envelope = FirstElement(&d.doc);
    const Node* soapBody = envelope && LocalName(envelope) == "Envelope" ? Child(envelope, "Body") : nullptr;
    if (const Node* fault = Child(soapBody, "Fault")) {
      std::string text = Text(Child(fault, "faultstring"));
      throw GatewayError(text.empty() ? "The gateway answered with a SOAP fault." : text);
    }
    if (reply.status != 200) throw broken("The gateway answered HTTP " + std::to_string(reply.status) + ".");
    const Node* response = FirstElement(soapBody);
    const Node* result = FirstElement(response);
    if (!response || LocalName(response) != std::string(op) + "Response" || !result)
      throw broken(std::string("The gateway's reply is not a reply to ") + op + ".");
    Fields fields(result);
    Record record;
    try {
      fields.Common(&record);
      read(fields, record);
    } catch (const GatewayError& e) {
      throw broken(e.what());  // no known RetCode, a bad number
    }
    return record;
  }

  bool useWsdl_;
  std::string address_;
  std::string endpoint_;
  std::shared_ptr<HttpTransport> transport_;
};

}  // namespace

std::shared_ptr<IServicesSoap> GetIServicesSoap(bool useWsdl, const std::string& address, std::shared_ptr<HttpTransport> transport) {
  if (!transport) transport = std::make_shared<HttpTransport>(CurrentGatewaySettings());
  std::string where = address;
  if (where.empty()) where = transport->settings().serviceAddress + (useWsdl ? "?WSDL" : "");
  return std::make_shared<Proxy>(useWsdl, where, std::move(transport));
}

}  // namespace dealer::sms
