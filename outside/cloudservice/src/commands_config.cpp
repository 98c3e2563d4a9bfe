// Sys.getConfig: the client configuration, here the advertisement set through
// "/admin/config" ("ad_url", "ad_desc"; both empty until set).
#include "admin_groups.h"
#include "spaces.h"

namespace cloudservice {

namespace {

struct ClientConfig {
  std::mutex lock;
  std::string adUrl, adDesc;
};

}  // namespace

void SetClientConfig(Service& service, const std::string& adUrl, const std::string& adDesc) {
  ClientConfig& config = PerService<ClientConfig>(service);
  std::lock_guard<std::mutex> hold(config.lock);
  config.adUrl = adUrl;
  config.adDesc = adDesc;
}

void RegisterConfigCommands(Service& service) {
  service.Register({"Sys.getConfig", Auth::kToken, [&service](Request&) {
    ClientConfig& config = PerService<ClientConfig>(service);
    std::lock_guard<std::mutex> hold(config.lock);
    return Reply::Xml(XmlReply().Attr("ad_url", config.adUrl).Attr("ad_desc", config.adDesc).Finish());
  }});
}

}  // namespace cloudservice
