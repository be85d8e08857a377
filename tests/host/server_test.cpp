#include "host/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base/json_schema.h"
#include "tools/asset_pack_writer.h"

namespace lomaru::host {
namespace {

struct EchoArgs {
  std::string text;
  LOMARU_RECORD(EchoArgs, field("text", &EchoArgs::text))
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_ = assets::write_pack({{"index.html", "<html><head><!--lomaru-boot--></head><body>start</body></html>"},
                                {"assets/app.js", "console.log('app')"}});
    store_ = std::move(assets::AssetStore::from_pack(pack_)).value();
    commands_.define<EchoArgs, std::string>("demo.echo", "", [this](const EchoArgs& args) -> Result<std::string> {
      ++runs_;
      return args.text;
    });
    commands_.define<Empty, std::nullptr_t>("demo.refuse", "", [](const Empty&) -> Result<std::nullptr_t> {
      return Error{"insufficient-points", "Not enough points."};
    });
    server_ = std::make_unique<LoopbackServer>(store_, commands_, events_, [] { return "window.__LOMARU_BOOT__={};"; });
    ASSERT_TRUE(server_->start(0));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    client_->set_read_timeout(10, 0);
  }
  void TearDown() override { server_->stop(); }

  httplib::Headers with_secret(httplib::Headers extra = {}) {
    extra.emplace("Cookie", std::string("theme=x; ") + kSessionCookie + "=" + server_->secret());
    return extra;
  }
  httplib::Result post(const std::string& path, const std::string& body, httplib::Headers headers) {
    return client_->Post(path, headers, body, "application/json");
  }

  std::string pack_;
  assets::AssetStore store_;
  CommandRegistry commands_;
  EventHub events_;
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<httplib::Client> client_;
  std::atomic<int> runs_{0};
};

TEST_F(ServerTest, LaunchAddressHandsOverTheSecretOnce) {
  auto res = client_->Get("/__launch/" + server_->secret() + "?to=%2Flessons%2F1.0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/lessons/1.0");
  const std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

  auto wrong = client_->Get("/__launch/00ff");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  auto offsite = client_->Get("/__launch/" + server_->secret() + "?to=%2F%2Fevil.example");
  EXPECT_EQ(offsite->get_header_value("Location"), "/");
}

TEST_F(ServerTest, CommandsNeedTheSecretAndThisHost) {
  const std::string port = std::to_string(server_->port());
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"with secret", with_secret(), 200},
      {"localhost host", with_secret({{"Host", "localhost:" + port}}), 200},
      {"no secret", {}, 403},
      {"wrong secret", {{"Cookie", std::string(kSessionCookie) + "=0000"}}, 403},
      {"foreign host", with_secret({{"Host", "evil.example:" + port}}), 403},
      {"foreign origin", with_secret({{"Origin", "http://evil.example"}}), 403},
      {"cross-site fetch", with_secret({{"Sec-Fetch-Site", "cross-site"}}), 403},
      {"own origin", with_secret({{"Origin", "http://127.0.0.1:" + port}}), 200},
  };
  for (const auto& c : cases) {
    auto res = post("/api/demo.echo", R"({"text":"hi"})", c.headers);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
  }
  EXPECT_EQ(runs_, 3);
}

TEST_F(ServerTest, BadCallsGetClearErrorsAndRunNothing) {
  struct Case {
    const char* name;
    std::string path, body;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"unknown command", "/api/demo.nothing", "{}", 404, "unknown-command"},
      {"wrong type", "/api/demo.echo", R"({"text":5})", 400, "invalid-argument"},
      {"missing argument", "/api/demo.echo", "{}", 400, "invalid-argument"},
      {"malformed JSON", "/api/demo.echo", R"({"text":)", 400, "invalid-json"},
      {"not an object", "/api/demo.echo", R"(["hi"])", 400, "invalid-argument"},
      {"not UTF-8", "/api/demo.echo", "{\"text\":\"\xff\xfe\"}", 400, "invalid-json"},
      {"bad command name", "/api/demo%20echo", "{}", 404, "unknown-command"},
      {"path climbing", "/api/..%2Fetc", "{}", 404, "not-found"},
      {"unknown api path", "/api/demo.echo/extra", "{}", 404, "not-found"},
      {"command failure", "/api/demo.refuse", "{}", 422, "insufficient-points"},
      {"too large", "/api/demo.echo", std::string(kMaxRequestBytes + 10, ' '), 413, "too-large"},
  };
  for (const auto& c : cases) {
    auto res = post(c.path, c.body, with_secret());
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
    EXPECT_EQ(Json::parse(res->body, nullptr, false).value("code", ""), c.code) << c.name << ": " << res->body;
  }
  EXPECT_EQ(runs_, 0);
}

TEST_F(ServerTest, ScreenAddressesGetTheStartDocumentWithBootData) {
  auto res = client_->Get("/lessons/1.0");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->body.find("<script>window.__LOMARU_BOOT__={};</script>"), std::string::npos);
  EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);

  auto script = client_->Get("/assets/app.js", {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Encoding"), "br");
  auto plain = client_->Get("/assets/app.js", {{"Accept-Encoding", "identity"}});
  EXPECT_EQ(plain->body, "console.log('app')");
}

TEST_F(ServerTest, EventsReachTheStream) {
  std::string received;
  std::thread reader([&] {
    httplib::Client c("127.0.0.1", server_->port());
    c.Get("/api/events", with_secret(), [&](const char* data, size_t n) {
      received.append(data, n);
      return received.find("event: window-controls") == std::string::npos;
    });
  });
  while (events_.subscriber_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  events_.emit("window-controls", nullptr);
  reader.join();
  EXPECT_NE(received.find("event: window-controls\ndata: null\n\n"), std::string::npos);
}

TEST_F(ServerTest, HalfSentRequestDoesNotBlockOthers) {
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server_->port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string partial = "POST /api/demo.echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                              "\r\nCookie: " + kSessionCookie + "=" + server_->secret() +
                              "\r\nContent-Length: 100\r\n\r\n{\"te";
  ASSERT_GT(::send(sock, partial.data(), partial.size(), 0), 0);

  auto res = post("/api/demo.echo", R"({"text":"still here"})", with_secret());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "\"still here\"");

  char buffer[256];
  const auto n = ::recv(sock, buffer, sizeof buffer, 0);  // the server gives up on the slow request
  EXPECT_LE(n, static_cast<ssize_t>(sizeof buffer));
  ::close(sock);
  EXPECT_EQ(runs_, 1);
}

}  // namespace
}  // namespace lomaru::host
