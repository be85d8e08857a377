// The bridge's cost: one trivial command over a kept-alive loopback
// connection, beside a bare loopback echo, and serving a 1 MB asset.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <random>

#include "core/base/json_schema.h"
#include "host/server.h"
#include "tools/asset_pack_writer.h"

using namespace lomaru;

namespace {

std::string incompressible(size_t bytes) {
  std::mt19937 random(7);
  std::string text(bytes, '\0');
  for (auto& c : text) c = static_cast<char>('a' + random() % 26);
  return text;
}

struct EchoArgs {
  int n = 0;
  LOMARU_RECORD(BenchEchoArgs, field("n", &EchoArgs::n))
};

struct Fixture {
  Fixture() {
    pack = assets::write_pack({{"index.html", "<!doctype html>"}, {"assets/big.js", incompressible(1 << 20)}});
    store = std::move(assets::AssetStore::from_pack(pack)).value();
    commands.define<EchoArgs, int>("bench.echo", "", [](const EchoArgs& args) -> Result<int> { return args.n; });
    server = std::make_unique<host::LoopbackServer>(store, commands, events, [] { return std::string(); });
    (void)server->start(0);
  }
  ~Fixture() { server->stop(); }
  std::string pack;
  assets::AssetStore store;
  CommandRegistry commands;
  EventHub events;
  std::unique_ptr<host::LoopbackServer> server;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CommandRoundTrip(benchmark::State& state) {
  auto& f = fixture();
  httplib::Client client("127.0.0.1", f.server->port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers headers{{"Cookie", std::string(host::kSessionCookie) + "=" + f.server->secret()}};
  for (auto _ : state) {
    auto res = client.Post("/api/bench.echo", headers, R"({"n":1})", "application/json");
    if (!res || res->status != 200) state.SkipWithError("command failed");
  }
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_BareLoopbackEcho(benchmark::State& state) {
  static httplib::Server echo;
  static int port = [] {
    echo.set_tcp_nodelay(true);
    echo.set_keep_alive_max_count(1 << 30);
    echo.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
    int p = echo.bind_to_any_port("127.0.0.1");
    std::thread([] { echo.listen_after_bind(); }).detach();
    return p;
  }();
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (auto _ : state) {
    auto res = client.Post("/echo", R"({"n":1})", "application/json");
    if (!res) state.SkipWithError("echo failed");
  }
}
BENCHMARK(BM_BareLoopbackEcho)->Unit(benchmark::kMicrosecond);

void BM_ServeOneMegabyteAsset(benchmark::State& state) {
  auto& f = fixture();
  httplib::Client client("127.0.0.1", f.server->port());
  client.set_keep_alive(true);
  client.set_decompress(false);
  const httplib::Headers headers{{"Accept-Encoding", state.range(0) ? "br" : "identity"}};
  for (auto _ : state) {
    auto res = client.Get("/assets/big.js", headers);
    if (!res || res->status != 200) state.SkipWithError("asset failed");
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ServeOneMegabyteAsset)->Arg(0)->Arg(1)->ArgName("brotli")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
