// A send pass over 1,000 due top-ups against the gateway stand-in, beside plain libcurl
// sending the same requests (the description read and the DirectSend post per message).
// The pass marks each row before its call (and announces each call in its record file), as
// the program does; SMSGATE_BENCH_DB names the database file (e.g. on /dev/shm to leave
// the disk out), which by default is in a temporary folder on the disk.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "dealer/schema.h"
#include "gateway_fixture.h"
#include "smsgate/send_pass.h"

namespace {

constexpr int kRows = 1000;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_SendPass(benchmark::State& state) {
  smsgateway::testing::GatewayServer gateway;
  gateway.gateway().AddAccount({"8001", "shop", "pw", 1 << 30});
  dealer::sms::GatewaySettings settings;
  settings.serviceAddress = gateway.serviceAddress();
  QTemporaryDir dir;
  vcl::Connection conn;
  conn.Open({vcl::Engine::SQLite, std::getenv("SMSGATE_BENCH_DB") ? QString(std::getenv("SMSGATE_BENCH_DB")) : dir.filePath("dealer.db")});
  dealer::schema::ApplySchema(conn);
  conn.Exec("INSERT INTO CustomerMember (up_dm, kh, khmc, lxdh) VALUES ('M1', 'A001', '京A1', '13800000001')");
  dealer::smsgate::SendPass pass(
      conn, [&] { return dealer::sms::GetIServicesSoap(true, "", std::make_shared<dealer::sms::HttpTransport>(settings)); },
      dealer::smsgate::RecordPathFor(dir.path(), "bench"));
  for (auto _ : state) {
    state.PauseTiming();
    conn.Exec("DELETE FROM CustomerMember_Money");
    conn.BeginTrans();
    for (int i = 0; i < kRows; ++i)
      conn.Exec("INSERT INTO CustomerMember_Money (updm_khid, czcs, zscs, rq, bcye, need_send) VALUES ('M1', 100, 20, '2024-05-01', 350, '1')");
    conn.CommitTrans();
    state.ResumeTiming();
    pass.Run({"8001", "shop", "pw", "XX汽车"}, 0, QDate(2024, 6, 1), QDateTime::currentDateTime());
    if (pass.stats().sent != kRows) state.SkipWithError("not every row was sent");
  }
}
BENCHMARK(BM_SendPass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainCurl(benchmark::State& state) {
  smsgateway::testing::GatewayServer gateway;
  gateway.gateway().AddAccount({"8001", "shop", "pw", 1 << 30});
  const std::string url = gateway.serviceAddress();
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<DirectSend xmlns=\"http://tempuri.org/\"><UserID>8001</UserID><Account>shop</Account><Password>pw</Password>"
      "<Phones>13800000001</Phones><Content>" + dealer::sms::EncodeContent("您的会员卡A001于2024-05-01，充值100元，赠送20元，余额350元。【XX汽车】") +
      "</Content><SendTime /><SendType>1</SendType><PostFixNumber>1</PostFixNumber></DirectSend></soap:Body></soap:Envelope>";
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      CURL* c = curl_easy_init();
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
      curl_easy_setopt(c, CURLOPT_URL, (url + "?WSDL").c_str());
      curl_easy_perform(c);
      curl_easy_cleanup(c);
      c = curl_easy_init();
      curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
      headers = curl_slist_append(headers, "SOAPAction: \"http://tempuri.org/DirectSend\"");
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_perform(c);
      curl_slist_free_all(headers);
      curl_easy_cleanup(c);
    }
  }
}
BENCHMARK(BM_PlainCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
