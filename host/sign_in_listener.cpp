#include "host/sign_in_listener.h"

#include "host/host_module.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/base/log.h"

namespace lomaru::host {

namespace {

constexpr size_t kReadPiece = 8192;
constexpr size_t kMaxRequestBytes = 65535;

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Decodes one well-formed UTF-8 code point at `i` (no overlong forms, no
// surrogates, nothing above U+10FFFF); returns false on anything else.
bool next_code_point(std::string_view text, size_t& i, uint32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || i + length > text.size()) return false;
  uint32_t value = length == 1 ? lead : lead & (0xff >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return false;
    value = (value << 6) | (byte(i + k) & 0x3f);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return false;
  cp = value;
  i += length;
  return true;
}

// The bytes as UTF-8, each byte of a malformed sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t start = i;
    uint32_t cp = 0;
    if (next_code_point(bytes, i, cp)) {
      text.append(bytes.substr(start, i - start));
    } else {
      text.append("\xef\xbf\xbd");
      ++i;
    }
  }
  return text;
}

std::string system_error_text(int error_number) { return std::system_category().message(error_number); }

Error socket_error(int error_number) { return Error{"io", system_error_text(error_number)}; }

bool contains_blank_line(const std::string& buffer) { return buffer.find("\r\n\r\n") != std::string::npos; }

// Reads one request the way the callback arrives: up to the blank line after
// the headers, the peer closing, or the size cap. Nothing on a read failure or
// time-out (the connection is then closed without an answer).
std::optional<std::string> read_request(int connection, std::chrono::milliseconds read_timeout) {
  const int flags = fcntl(connection, F_GETFL);
  if (flags < 0 || fcntl(connection, F_SETFL, flags & ~O_NONBLOCK) < 0) return std::nullopt;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(read_timeout).count();
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(micros / 1000000);
  timeout.tv_usec = static_cast<suseconds_t>(micros % 1000000);
  if (setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) < 0) return std::nullopt;
  // Writes are a few dozen bytes; the bound only guards against a peer that never reads.
  setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  std::string buffer;
  char piece[kReadPiece];
  while (!contains_blank_line(buffer) && buffer.size() <= kMaxRequestBytes) {
    const ssize_t count = recv(connection, piece, sizeof piece, 0);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    buffer.append(piece, static_cast<size_t>(count));
  }
  return buffer;
}

void write_all(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // failures while answering are ignored
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

// Handles one connection; returns the callback's request target, if it was one.
std::optional<std::string> serve_connection(int connection, const std::string& done_url,
                                            std::chrono::milliseconds read_timeout) {
  std::optional<std::string> callback;
  if (auto request = read_request(connection, read_timeout)) {
    SignInRequestOutcome outcome = answer_sign_in_request(*request, done_url);
    write_all(connection, outcome.response);
    shutdown(connection, SHUT_WR);
    callback = std::move(outcome.callback);
  }
  close(connection);
  return callback;
}

void run_listener(int listener, std::string done_url, EventHub& events, Window* window,
                  SignInListenerTimings timings) {
  const auto deadline = std::chrono::steady_clock::now() + timings.lifetime;
  while (std::chrono::steady_clock::now() < deadline) {
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        std::this_thread::sleep_for(timings.idle_poll);
        continue;
      }
      // A peer that gave up before being accepted, or a signal: keep waiting.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      log::warn("Sign-in listener stopped: " + system_error_text(errno));
      break;
    }
    auto target = serve_connection(connection, done_url, timings.read_timeout);
    if (!target) continue;
    // The page gets the credential before the window takes focus, so the focus
    // time-out of the sign-in attempt normally never fires.
    events.emit(kDesktopSignInEvent, *target);
    if (window) window->run_on_main([window] { window->bring_to_front(); });
    break;
  }
  close(listener);
}

}  // namespace

bool is_acceptable_done_url(const std::string& done_url) {
  if (done_url.rfind("https://", 0) != 0) return false;
  for (size_t i = 0; i < done_url.size();) {
    uint32_t cp = 0;
    if (!next_code_point(done_url, i, cp)) return false;
    if (cp < 32 || (cp >= 127 && cp <= 159)) return false;
  }
  return true;
}

SignInRequestOutcome answer_sign_in_request(const std::string& raw_request, const std::string& done_url) {
  const std::string text = decode_utf8_lossy(raw_request);
  std::string_view line(text);
  if (const size_t end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

  constexpr std::string_view kMethod = "GET ";
  constexpr std::string_view kCallback = "/callback?";
  if (line.size() >= kMethod.size() && line.substr(0, kMethod.size()) == kMethod) {
    std::string_view target = line.substr(kMethod.size());
    if (const size_t blank = target.find(' '); blank != std::string_view::npos) target = target.substr(0, blank);
    if (target.size() >= kCallback.size() && target.substr(0, kCallback.size()) == kCallback) {
      return {"HTTP/1.1 302 Found\r\nLocation: " + done_url +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
              std::string(target)};
    }
  }
  return {std::string(kNotFound), std::nullopt};
}

Result<uint16_t> start_sign_in_listener(const std::string& done_url, EventHub& events, Window* window,
                                        const SignInListenerTimings& timings) {
  // The return page goes into a response header: no line breaks may reach it.
  if (!is_acceptable_done_url(done_url)) return Error{"invalid-argument", "Invalid sign-in return page."};

  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return socket_error(errno);
  const auto fail = [listener](int error_number) {
    close(listener);
    return socket_error(error_number);
  };

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) return fail(errno);
  if (listen(listener, SOMAXCONN) < 0) return fail(errno);

  socklen_t length = sizeof address;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) < 0) return fail(errno);
  const uint16_t port = ntohs(address.sin_port);

  const int flags = fcntl(listener, F_GETFL);
  if (flags < 0 || fcntl(listener, F_SETFL, flags | O_NONBLOCK) < 0) return fail(errno);

  try {
    std::thread(run_listener, listener, done_url, std::ref(events), window, timings).detach();
  } catch (const std::system_error& error) {
    close(listener);
    return Error{"io", std::string("Could not start the sign-in listener: ") + error.what()};
  }
  return port;
}

}  // namespace lomaru::host
