#include "host/sign_in_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace lomaru::host {
namespace {

using namespace std::chrono_literals;

const std::string kDoneUrl = "https://lomaru.app/desktop-sign-in.html?done=1&lang=en";
const std::string kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kFound = "HTTP/1.1 302 Found\r\nLocation: " + kDoneUrl +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST(SignInListener, AcceptsOnlyHttpsReturnPagesWithoutControlCharacters) {
  const std::pair<std::string, bool> cases[] = {
      {"https://lomaru.app/desktop-sign-in.html?done=1&lang=en", true},
      {"https://lomaru.app/é", true},
      {"http://lomaru.app/desktop-sign-in.html", false},
      {"https://lomaru.app/\nLocation: evil", false},
      {"https://lomaru.app/\x7f", false},
      {"https://lomaru.app/\xc2\x85", false},  // U+0085, a C1 control
      {"https://lomaru.app/\xc0\x8a", false},  // an overlong line feed
      {"https://lomaru.app/\xff", false},      // not UTF-8
      {"HTTPS://lomaru.app", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_acceptable_done_url(url), ok) << url;
}

TEST(SignInListener, AnswersOnlyAnUpperCaseGetOfCallbackWithAQuery) {
  struct Case {
    std::string request;
    std::optional<std::string> callback;
  };
  const Case cases[] = {
      {"GET /callback?state=abc&credential=%7B%7D HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       "/callback?state=abc&credential=%7B%7D"},
      {"GET /callback? HTTP/1.1\r\n\r\n", "/callback?"},
      {"GET /callback?x", "/callback?x"},  // no version, no line feed
      {"GET /callback?x\n\n", "/callback?x"},
      {"GET /callback HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET /callbacks?x HTTP/1.1\r\n\r\n", std::nullopt},
      {"get /callback?x HTTP/1.1\r\n\r\n", std::nullopt},
      {"POST /callback?x HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET  /callback?x HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET", std::nullopt},
      {"", std::nullopt},
      {"\r\nGET /callback?x HTTP/1.1\r\n\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const SignInRequestOutcome outcome = answer_sign_in_request(c.request, kDoneUrl);
    EXPECT_EQ(outcome.callback, c.callback) << c.request;
    EXPECT_EQ(outcome.response, c.callback ? kFound : kNotFound) << c.request;
  }
  EXPECT_EQ(kNotFound.size(), 64u);
}

TEST(SignInListener, ReplacesMalformedUtf8InTheTarget) {
  const auto outcome = answer_sign_in_request("GET /callback?s=\xff\xc3 HTTP/1.1\r\n\r\n", kDoneUrl);
  ASSERT_TRUE(outcome.callback);
  EXPECT_EQ(*outcome.callback, "/callback?s=\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_NO_THROW(Json(*outcome.callback).dump());
}

// A window that runs its work at once and counts the requests to come forward.
class FakeWindow final : public Window {
 public:
  void run_on_main(std::function<void()> work) override { work(); }
  void apply_caption(const CaptionColors&) override {}
  std::optional<WindowControlsRect> controls_rect() const override { return std::nullopt; }
  void bring_to_front() override { ++raised; }
  std::atomic<int> raised{0};
};

// A client connection to the listener on 127.0.0.1.
class Client {
 public:
  explicit Client(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{10, 0};  // keeps a faulty listener from hanging the test
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  void send_text(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
  void finish_sending() { shutdown(fd_, SHUT_WR); }
  // True when something (an answer or the end) is waiting to be read.
  bool readable_within(std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }
  // Everything until the listener closes the connection.
  std::string read_all() {
    std::string answer;
    char piece[4096];
    ssize_t count;
    while ((count = recv(fd_, piece, sizeof piece, 0)) > 0) answer.append(piece, size_t(count));
    return answer;
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::string exchange(uint16_t port, const std::string& request) {
  Client client(port);
  EXPECT_TRUE(client.connected());
  client.send_text(request);
  return client.read_all();
}

// Waits until the port refuses connections (the listener has closed).
bool closes_within(uint16_t port, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (!Client(port).connected()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class SignInListenerSocket : public ::testing::Test {
 protected:
  uint16_t start(const std::string& done_url = kDoneUrl, SignInListenerTimings timings = {}) {
    timings.idle_poll = 5ms;
    auto port = start_sign_in_listener(done_url, events, &window, timings);
    EXPECT_TRUE(port) << (port ? "" : port.error().message);
    return port ? port.value() : 0;
  }
  // The next event; with a window, also waits until the listener has asked it
  // to come forward (that follows the event), so no thread outlives the fixture.
  std::optional<Event> next_event(std::chrono::milliseconds wait = 5s) {
    auto event = subscription->next(wait);
    if (event && expect_window) {
      ++callbacks;
      const auto end = std::chrono::steady_clock::now() + 5s;
      while (window.raised < callbacks && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
      EXPECT_EQ(window.raised, callbacks);
    }
    return event;
  }

  bool expect_window = true;
  int callbacks = 0;
  EventHub events;
  std::shared_ptr<EventHub::Subscription> subscription = events.subscribe();
  FakeWindow window;
};

TEST_F(SignInListenerSocket, RefusesPlainHttpAndLineBreaksInTheReturnPage) {
  for (const std::string bad : {"http://lomaru.app/desktop-sign-in.html?done=1",
                                "https://lomaru.app/x\r\nSet-Cookie: a=b"}) {
    auto port = start_sign_in_listener(bad, events, &window);
    ASSERT_FALSE(port) << bad;
    EXPECT_EQ(port.error().message, "Invalid sign-in return page.");
  }
}

TEST_F(SignInListenerSocket, OtherPathsGet404AndTheListenerKeepsWaitingForTheCallback) {
  const uint16_t port = start();
  ASSERT_GE(port, 1024);
  EXPECT_EQ(exchange(port, "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), kNotFound);
  EXPECT_EQ(exchange(port, "GET /callback HTTP/1.1\r\n\r\n"), kNotFound);
  EXPECT_EQ(exchange(port, "get /callback?state=a HTTP/1.1\r\n\r\n"), kNotFound);
  {
    Client empty(port);  // connects and says nothing before closing its side
    empty.finish_sending();
    EXPECT_EQ(empty.read_all(), kNotFound);
  }
  EXPECT_FALSE(next_event(100ms));
  EXPECT_EQ(window.raised, 0);

  EXPECT_EQ(exchange(port, "GET /callback?state=s1&credential=%7B%7D HTTP/1.1\r\nHost: x\r\n\r\n"), kFound);
  auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->name, "desktop-sign-in");
  EXPECT_EQ(event->payload, Json("/callback?state=s1&credential=%7B%7D"));
  EXPECT_EQ(window.raised, 1);
}

TEST_F(SignInListenerSocket, ReadsHeadersArrivingInSeveralSegmentsUpToTheBlankLine) {
  const uint16_t port = start();
  Client client(port);
  ASSERT_TRUE(client.connected());
  client.send_text("GET /callback?state=seg&credential=c HT");
  EXPECT_FALSE(client.readable_within(150ms));
  client.send_text("TP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_FALSE(client.readable_within(150ms));
  client.send_text("Accept: */*\r\n");
  EXPECT_FALSE(client.readable_within(150ms));
  EXPECT_FALSE(next_event(0ms));
  client.send_text("\r\n");  // the connection stays open: the blank line alone ends the request
  EXPECT_EQ(client.read_all(), kFound);
  auto event = next_event();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->payload, Json("/callback?state=seg&credential=c"));
}

TEST_F(SignInListenerSocket, ServesOneCallbackThenCloses) {
  const uint16_t port = start();
  EXPECT_EQ(exchange(port, "GET /callback?state=first HTTP/1.1\r\n\r\n"), kFound);
  ASSERT_TRUE(next_event());
  EXPECT_TRUE(closes_within(port, 5s));
  EXPECT_FALSE(next_event(100ms));
  EXPECT_EQ(window.raised, 1);
}

TEST_F(SignInListenerSocket, SeveralListenersRunAtOnceEachWithItsOwnReturnPage) {
  const std::string other_done = "https://lomaru.app/desktop-sign-in.html?done=1&lang=fr";
  const uint16_t first = start();
  const uint16_t second = start(other_done);
  ASSERT_NE(first, second);
  EXPECT_EQ(exchange(second, "GET /callback?state=b HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 302 Found\r\nLocation: " + other_done + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(next_event()->payload, Json("/callback?state=b"));
  EXPECT_EQ(exchange(first, "GET /callback?state=a HTTP/1.1\r\n\r\n"), kFound);
  EXPECT_EQ(next_event()->payload, Json("/callback?state=a"));
}

TEST_F(SignInListenerSocket, ASilentPeerIsDroppedWithoutAnAnswerAfterTheReadTimeOut) {
  const uint16_t port = start(kDoneUrl, {.read_timeout = 200ms});
  {
    Client silent(port);
    silent.send_text("GET /callback?state=slow HTTP/1.1\r\n");  // never finishes its headers
    EXPECT_EQ(silent.read_all(), "");
  }
  EXPECT_FALSE(next_event(0ms));
  EXPECT_EQ(exchange(port, "GET /callback?state=next HTTP/1.1\r\n\r\n"), kFound);
  EXPECT_EQ(next_event()->payload, Json("/callback?state=next"));
}

TEST_F(SignInListenerSocket, StopsReadingOnceTheRequestExceeds65535Bytes) {
  const std::string line = "GET /callback?state=big HTTP/1.1\r\n";
  const uint16_t port = start(kDoneUrl, {.read_timeout = 300ms});
  for (const size_t total : {size_t{65535}, size_t{65536}}) {
    Client client(port);
    client.send_text(line + "X: " + std::string(total - line.size() - 3, 'a'));  // no blank line
    const std::string answer = client.read_all();
    if (total == 65535) {
      EXPECT_EQ(answer, "") << "a request within the cap waits for its blank line";
    } else {
      EXPECT_EQ(answer, kFound);
    }
  }
  EXPECT_EQ(next_event()->payload, Json("/callback?state=big"));
}

TEST_F(SignInListenerSocket, ClosesAtTheEndOfItsLifetime) {
  const uint16_t port = start(kDoneUrl, {.lifetime = 200ms});
  EXPECT_TRUE(closes_within(port, 5s));
  EXPECT_FALSE(next_event(0ms));
  EXPECT_EQ(window.raised, 0);
}

TEST_F(SignInListenerSocket, WorksWithoutAWindow) {
  expect_window = false;
  auto port = start_sign_in_listener(kDoneUrl, events, nullptr, {.idle_poll = 5ms});
  ASSERT_TRUE(port);
  EXPECT_EQ(exchange(port.value(), "GET /callback?state=serve HTTP/1.1\r\n\r\n"), kFound);
  EXPECT_EQ(next_event()->payload, Json("/callback?state=serve"));
}

}  // namespace
}  // namespace lomaru::host
