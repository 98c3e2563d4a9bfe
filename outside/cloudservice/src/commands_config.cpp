// Sys.getConfig: the client configuration set through "/admin/config": the advertisement
// ("ad_url", "ad_desc") and the client version offered ("ui_version"); all empty until set.
#include "admin_groups.h"
#include "spaces.h"

namespace cloudservice {

namespace {

struct ClientConfig {
  std::mutex lock;
  std::string adUrl, adDesc, uiVersion;
};

}  // namespace

void SetClientConfig(Service& service, const std::string& adUrl, const std::string& adDesc,
                     const std::string& uiVersion) {
  ClientConfig& config = PerService<ClientConfig>(service);
  std::lock_guard<std::mutex> hold(config.lock);
  config.adUrl = adUrl;
  config.adDesc = adDesc;
  config.uiVersion = uiVersion;
}

void RegisterConfigCommands(Service& service) {
  service.Register({"Sys.getConfig", Auth::kToken, [&service](Request&) {
    ClientConfig& config = PerService<ClientConfig>(service);
    std::lock_guard<std::mutex> hold(config.lock);
    return Reply::Xml(XmlReply()
                          .Attr("ad_url", config.adUrl)
                          .Attr("ad_desc", config.adDesc)
                          .Attr("ui_version", config.uiVersion)
                          .Finish());
  }});
}

}  // namespace cloudservice
