// The SMS gateway client (`UMxtServices`): the gateway's eleven SOAP operations,
// their result records and the factory of a ready proxy.
//
//   auto soap = dealer::sms::GetIServicesSoap(true);   // description read at the first call
//   dealer::sms::SendStatus st = soap->DirectSend(id, account, password, phones,
//                                                 dealer::sms::EncodeContent(text), "", 1, "1");
//   if (st.RetCode == dealer::sms::RetType::Faild) ... st.Msg ...
//
// A transport failure (unreachable, time-out, HTTP error, a reply that is not the
// operation's SOAP reply or is too large) or a SOAP fault throws GatewayError with the
// transport's or fault's text. A refusal by the gateway is not an error: the record
// comes back with RetCode Faild and the gateway's Msg. An error that came after the whole
// request had gone out, with no reply (a time-out, the connection closed) or with one
// that is neither the reply nor a refusal (an HTTP 5xx, a body that is not the operation's
// reply, holds no known RetCode or a bad number, or is too large), says so
// (requestSent()): the gateway may have carried the call out, e.g. sent the text and then
// failed while answering. A SOAP fault and an HTTP 4xx are refusals: not carried out.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dealer::sms {

class GatewayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  GatewayError(const std::string& what, bool requestSent) : std::runtime_error(what), requestSent_(requestSent) {}
  // The whole request went out and what came back (nothing, or an answer that is neither
  // the reply nor a refusal) does not tell whether it was carried out.
  bool requestSent() const { return requestSent_; }

 private:
  bool requestSent_ = false;
};

enum class RetType { Sucess = 0, Faild = 1 };

struct CommonReturn {
  RetType RetCode = RetType::Sucess;
  std::string Msg;
};

struct RetLoginInfo : CommonReturn {
  std::string UserID, Account, Token, Alive, Version, SmsServerAddress;
  int UserType = 0, UserRight = 0, AgentID = 0, SegmentUpperLimit = 0, LongSmsLen = 0, ShortSmsLen = 0, FetchSendStat = 0,
      SmsStock = 0;
};

struct DetailsReturn : CommonReturn {
  int StockRemain = 0, Points = 0, SendTotal = 0, CurDaySend = 0;
};

struct JobStatus : CommonReturn {
  int JobID = 0, ContentCount = 0;
  std::string SvrTime;  // xsd:dateTime as the gateway wrote it
};

struct SendStatus : CommonReturn {
  int JobID = 0, OKPhoneCounts = 0, StockReduced = 0;
  std::string ErrPhones;
};

struct SMSNode {
  std::string Phone, RecDateTime, PostFixNumber;  // attributes on the wire
  std::string SMSGroup, Data, Base;               // child elements on the wire
};

using SMSGroup = std::vector<SMSNode>;

struct ArrayOfSMSNode {
  std::vector<SMSNode> SMSGroup;  // written inline: each node is an "SMSGroup" element inside the array's element
};

struct RepliedSMS : CommonReturn {
  int Count = 0;
  ArrayOfSMSNode Nodes;
};

// Where the gateway is and how long a call may take. The scheme, host and port of
// the service address are the ones every call goes to.
struct GatewaySettings {
  std::string serviceAddress = "http://127.0.0.1/GateWay/Services.asmx";
  std::string ns = "http://tempuri.org/";
  long connectTimeoutMs = 10000;
  long timeoutMs = 30000;         // a whole exchange, description or call
  size_t maxReplyBytes = 4 << 20;  // a larger reply is an error
};

// The process-wide settings that the factory's defaults come from.
GatewaySettings CurrentGatewaySettings();
void SetGatewaySettings(const GatewaySettings& settings);

struct HttpReply {
  long status = 0;
  std::string contentType;
  std::string body;
  bool requestSent = false;  // every byte of the request went out before the answer
  // An answer that cannot be read leaves the outcome unknown unless the gateway said it
  // refused the request before carrying it out (HTTP 4xx).
  bool outcomeUnknown() const { return requestSent && !(status >= 400 && status < 500); }
};

// The HTTP transport of a proxy (libcurl). Throws GatewayError on a transport failure
// (requestSent() by HttpReply::outcomeUnknown of what had come back).
class HttpTransport {
 public:
  explicit HttpTransport(GatewaySettings settings);
  virtual ~HttpTransport() = default;
  virtual HttpReply Get(const std::string& url);
  virtual HttpReply Post(const std::string& url, const std::string& soapAction, const std::string& body);
  const GatewaySettings& settings() const { return settings_; }

 private:
  HttpReply Perform(const std::string& url, const std::string* soapAction, const std::string* body);
  GatewaySettings settings_;
};

class IServicesSoap {
 public:
  virtual ~IServicesSoap() = default;
  virtual CommonReturn HeartBeating(const std::string& Token) = 0;
  virtual DetailsReturn GetStockDetails(const std::string& Token) = 0;
  virtual RetLoginInfo UserLogin(const std::string& UserID, const std::string& Account, const std::string& Password) = 0;
  virtual CommonReturn UserLogOff(const std::string& Token) = 0;
  virtual CommonReturn PasswordChange(const std::string& Token, const std::string& oldPSW, const std::string& newPSW) = 0;
  virtual JobStatus CreateJob(const std::string& Token, const std::string& Content, int SmsType, const std::string& PostFixNumber) = 0;
  virtual SendStatus MessSendSMS(const std::string& Token, const std::string& Phones, int JobID, const std::string& SendTime) = 0;
  virtual SendStatus DirectSend(const std::string& UserID, const std::string& Account, const std::string& Password,
                                const std::string& Phones, const std::string& Content, const std::string& SendTime, int SendType,
                                const std::string& PostFixNumber) = 0;
  virtual CommonReturn CancelJob(const std::string& Token, const std::string& JobIDs) = 0;
  virtual RepliedSMS FetchSMS(const std::string& Token) = 0;
  virtual RepliedSMS DirectFetchSMS(const std::string& UserID, const std::string& Account, const std::string& Password) = 0;
};

// useWsdl: read the service description (address + "?WSDL") at the first call and post
// to the endpoint of port "ServicesSoap" of service "Services"; else `address` is the
// endpoint. An empty address takes the current settings' service address. Without a
// transport the proxy makes its own from the current settings.
std::shared_ptr<IServicesSoap> GetIServicesSoap(bool useWsdl = false, const std::string& address = "",
                                                std::shared_ptr<HttpTransport> transport = nullptr);

// A message text as the gateway takes it: UTF-8 bytes, A-Z a-z 0-9 and * @ . _ - $ ! ' ( )
// as they are, a space as "+", every other byte as "%" and two lower-case hex digits.
std::string EncodeContent(const std::string& utf8);

}  // namespace dealer::sms
