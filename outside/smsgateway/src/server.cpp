#include "smsgateway/server.h"

#include <httplib.h>
#include <rapidxml.hpp>

#include <cstring>
#include <vector>

namespace smsgateway {

namespace {

const char* const kOperations[] = {"HeartBeating", "GetStockDetails", "UserLogin",  "UserLogOff",
                                   "PasswordChange", "CreateJob",     "MessSendSMS", "DirectSend",
                                   "CancelJob",    "FetchSMS",        "DirectFetchSMS"};

std::string LocalName(const rapidxml::xml_node<>* node) {
  std::string name(node->name(), node->name_size());
  auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

const rapidxml::xml_node<>* Child(const rapidxml::xml_node<>* node, const char* local) {
  for (auto* c = node->first_node(); c; c = c->next_sibling())
    if (c->type() == rapidxml::node_element && LocalName(c) == local) return c;
  return nullptr;
}

std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>" +
         inner + "</soap:Body></soap:Envelope>";
}

void SoapFault(httplib::Response& res, const std::string& text) {
  res.status = 500;
  res.set_content(Envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + XmlEscape(text) +
                           "</faultstring><detail /></soap:Fault>"),
                  "text/xml; charset=utf-8");
}

std::string Description(const std::string& ns, const std::string& endpoint) {
  std::string ops, binding;
  for (const char* op : kOperations) {
    ops += std::string("<wsdl:operation name=\"") + op + "\"><wsdl:input message=\"tns:" + op + "SoapIn\" /><wsdl:output message=\"tns:" +
           op + "SoapOut\" /></wsdl:operation>";
    binding += std::string("<wsdl:operation name=\"") + op + "\"><soap:operation soapAction=\"" + XmlEscape(ns) + op +
               "\" style=\"document\" /><wsdl:input><soap:body use=\"literal\" /></wsdl:input><wsdl:output><soap:body use=\"literal\" "
               "/></wsdl:output></wsdl:operation>";
  }
  std::string messages;
  for (const char* op : kOperations)
    messages += std::string("<wsdl:message name=\"") + op + "SoapIn\"><wsdl:part name=\"parameters\" element=\"tns:" + op +
                "\" /></wsdl:message><wsdl:message name=\"" + op + "SoapOut\"><wsdl:part name=\"parameters\" element=\"tns:" + op +
                "Response\" /></wsdl:message>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><wsdl:definitions xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
         "xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:tns=\"" + XmlEscape(ns) + "\" targetNamespace=\"" + XmlEscape(ns) +
         "\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">" + messages + "<wsdl:portType name=\"ServicesSoap\">" + ops +
         "</wsdl:portType><wsdl:binding name=\"ServicesSoap\" type=\"tns:ServicesSoap\"><soap:binding "
         "transport=\"http://schemas.xmlsoap.org/soap/http\" />" + binding +
         "</wsdl:binding><wsdl:service name=\"Services\"><wsdl:port name=\"ServicesSoap\" binding=\"tns:ServicesSoap\"><soap:address "
         "location=\"" + XmlEscape(endpoint) + "\" /></wsdl:port></wsdl:service></wsdl:definitions>";
}

// Answers as the fault says; false when the request goes on normally.
bool ApplyFault(Gateway& gateway, const Fault& fault, httplib::Response& res, std::vector<Field>* faild) {
  switch (fault.mode) {
    case FaultMode::kNone:
      return false;
    case FaultMode::kFaild:
      *faild = {{"RetCode", "Faild"}, {"Msg", fault.message}};
      return false;
    case FaultMode::kFault:
      SoapFault(res, fault.message.empty() ? "Server was unable to process request." : fault.message);
      return true;
    case FaultMode::kHttp:
      res.status = fault.status;
      res.set_content(fault.message, "text/plain");
      return true;
    case FaultMode::kGarbage:
      res.set_content("<html><body>not a SOAP reply" + fault.message, "text/xml; charset=utf-8");
      return true;
    case FaultMode::kHuge:
      res.set_content(std::string(fault.size, 'x'), "text/xml; charset=utf-8");
      return true;
    case FaultMode::kRaw:
      res.set_content(fault.message, "text/xml; charset=utf-8");
      return true;
    case FaultMode::kSilence:
      gateway.Sleep(fault.delayMs > 0 ? fault.delayMs : 3600 * 1000);
      res.set_content("", "text/xml; charset=utf-8");
      return true;
  }
  return false;
}

}  // namespace

std::string SoapReply(const std::string& ns, const std::string& op, const std::vector<Field>& fields) {
  std::string result;
  for (const auto& f : fields) result += "<" + f.name + ">" + (f.raw ? f.value : XmlEscape(f.value)) + "</" + f.name + ">";
  return Envelope("<" + op + "Response xmlns=\"" + XmlEscape(ns) + "\"><" + op + "Result>" + result + "</" + op + "Result></" + op +
                  "Response>");
}

Server::Server(Gateway& gateway, ServerSettings settings)
    : gateway_(gateway), settings_(std::move(settings)), http_(std::make_unique<httplib::Server>()) {
  http_->set_payload_max_length(settings_.maxRequest);
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);

  http_->Get(kServicePath, [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("WSDL") && !req.has_param("wsdl")) {
      res.status = 400;
      return;
    }
    gateway_.Record({"GET", req.target, "", "", ""});
    Fault fault;
    std::vector<Field> unused;
    if (gateway_.TakeFault("", true, &fault) && ApplyFault(gateway_, fault, res, &unused)) return;
    std::string endpoint = settings_.endpointOverride;
    if (endpoint.empty()) endpoint = "http://" + req.get_header_value("Host") + kServicePath;
    res.set_content(Description(settings_.ns, endpoint), "text/xml; charset=utf-8");
  });

  http_->Post(kServicePath, [this](const httplib::Request& req, httplib::Response& res) {
    std::string action = req.get_header_value("SOAPAction");
    gateway_.Record({"POST", req.target, req.get_header_value("Content-Type"), action, req.body});
    if (req.get_header_value("Content-Type").rfind("text/xml", 0) != 0) {
      res.status = 415;
      return;
    }
    std::vector<char> buffer(req.body.begin(), req.body.end());
    buffer.push_back('\0');
    rapidxml::xml_document<> doc;
    try {
      doc.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error& e) {
      SoapFault(res, std::string("Malformed request: ") + e.what());
      return;
    }
    const auto* envelope = doc.first_node();
    const auto* body = envelope && LocalName(envelope) == "Envelope" ? Child(envelope, "Body") : nullptr;
    const auto* call = body ? body->first_node() : nullptr;
    while (call && call->type() != rapidxml::node_element) call = call->next_sibling();
    if (!call) {
      SoapFault(res, "No operation in the request body.");
      return;
    }
    std::string op = LocalName(call);
    const auto* xmlns = call->first_attribute("xmlns");
    if (!xmlns || std::string(xmlns->value(), xmlns->value_size()) != settings_.ns) {
      SoapFault(res, "The operation is not in the service's namespace.");
      return;
    }
    if (action != "\"" + settings_.ns + op + "\"") {
      SoapFault(res, "Server did not recognize the value of HTTP Header SOAPAction: " + action + ".");
      return;
    }
    std::map<std::string, std::string> params;
    for (auto* c = call->first_node(); c; c = c->next_sibling())
      if (c->type() == rapidxml::node_element) params[LocalName(c)] = std::string(c->value(), c->value_size());

    Fault fault;
    std::vector<Field> fields;
    if (gateway_.TakeFault(op, false, &fault) && ApplyFault(gateway_, fault, res, &fields)) return;
    if (fields.empty() && !gateway_.Run(op, params, &fields)) {
      SoapFault(res, "Unknown operation " + op + ".");
      return;
    }
    res.set_content(SoapReply(settings_.ns, op, fields), "text/xml; charset=utf-8");
  });

  // Test controls: only with the admin token the program was started with.
  auto admin = [this](const httplib::Request& req) {
    return !settings_.adminToken.empty() && req.get_header_value("X-Admin-Token") == settings_.adminToken;
  };
  http_->Post("/admin/account", [this, admin](const httplib::Request& req, httplib::Response& res) {
    if (!admin(req)) return void(res.status = 403);
    int balance = 0;
    try {
      balance = std::stoi(req.get_param_value("balance"));
    } catch (...) {
    }
    gateway_.AddAccount({req.get_param_value("userid"), req.get_param_value("account"), req.get_param_value("password"), balance});
  });
  http_->Post("/admin/fault", [this, admin](const httplib::Request& req, httplib::Response& res) {
    if (!admin(req)) return void(res.status = 403);
    static const std::map<std::string, FaultMode> modes{{"faild", FaultMode::kFaild},     {"fault", FaultMode::kFault},
                                                        {"http", FaultMode::kHttp},       {"garbage", FaultMode::kGarbage},
                                                        {"huge", FaultMode::kHuge},       {"silence", FaultMode::kSilence},
                                                        {"raw", FaultMode::kRaw}};
    auto mode = modes.find(req.get_param_value("mode"));
    if (mode == modes.end()) return void(res.status = 400);
    Fault f;
    f.mode = mode->second;
    f.operation = req.get_param_value("operation");
    f.message = req.get_param_value("message");
    try {
      if (req.has_param("count")) f.count = std::stoi(req.get_param_value("count"));
      if (req.has_param("status")) f.status = std::stoi(req.get_param_value("status"));
      if (req.has_param("size")) f.size = std::min<size_t>(std::stoul(req.get_param_value("size")), size_t(256) << 20);
      if (req.has_param("delay_ms")) f.delayMs = std::stoi(req.get_param_value("delay_ms"));
    } catch (...) {
      return void(res.status = 400);
    }
    f.onDescription = req.get_param_value("description") == "1";
    gateway_.SetFault(f);
  });
  http_->Post("/admin/faults/clear", [this, admin](const httplib::Request& req, httplib::Response& res) {
    if (!admin(req)) return void(res.status = 403);
    gateway_.ClearFaults();
  });
  http_->Get("/admin/sent", [this, admin](const httplib::Request& req, httplib::Response& res) {
    if (!admin(req)) return void(res.status = 403);
    std::string out;
    for (const auto& s : gateway_.Sent())
      out += s.account + "\t" + s.phones + "\t" + s.content + "\t" + std::to_string(s.count) + "\n";
    res.set_content(out, "text/plain; charset=utf-8");
  });
}

Server::~Server() { Stop(); }

int Server::Bind(const std::string& host, int port) {
  if (port == 0) return http_->bind_to_any_port(host);
  return http_->bind_to_port(host, port) ? port : -1;
}

void Server::Listen() { http_->listen_after_bind(); }

bool Server::running() const { return http_->is_running(); }

void Server::Stop() {
  gateway_.Wake();
  if (http_) http_->stop();
}

}  // namespace smsgateway
