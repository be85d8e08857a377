/*
 * Checks the content-host origin taken from the environment and downloads content files with
 * libcurl. content_host_origin accepts an origin only when it has no path, query, fragment, user
 * info or whitespace, and takes plain HTTP only for loopback hosts. curl_downloader returns a
 * downloader that streams the body into memory through collect, under a byte limit and a time
 * limit. An over-long body comes back as a response, not an error, so the caller's integrity check
 * rejects it.
 */
#include "core/content/content_download.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/base/log.h"

namespace lomaru::content {

namespace {

// These three spellings are compared exactly as written; no other host counts as loopback.
bool is_loopback_host(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// limit 0 means no byte limit. too_long records that collect refused data, so the caller can tell
// this case apart from other transfer failures.
struct Body {
  std::string bytes;
  uint64_t limit = 0;
  bool too_long = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  // Refuses a chunk that would push the body past the limit. The bytes kept are whatever arrived
  // before that chunk.
  if (body->limit && body->bytes.size() + n > body->limit) {
    body->too_long = true;
    return 0;  // stops the transfer
  }
  body->bytes.append(data, n);
  return n;
}

}  // namespace

std::optional<std::string> content_host_origin(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  std::string_view rest;
  bool https = false;
  if (text.starts_with("https://")) {
    https = true;
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else {
    return std::nullopt;
  }
  if (rest.empty() || rest.find_first_of("/?#@\\ \t\r\n") != std::string_view::npos) return std::nullopt;
  std::string_view host = rest;
  // A bracketed IPv6 host runs to the closing bracket, so the colons inside it are not mistaken
  // for a port separator.
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = host.substr(0, close + 1);
  } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  // Only the host part, without the port, is checked against the loopback names.
  if (host.empty() || (!https && !is_loopback_host(host))) return std::nullopt;
  return std::string(text);
}

std::string content_host_from_environment() {
  const char* value = std::getenv(kContentHostVariable);
  // An unset or empty variable means no host and is not logged; only a set but unacceptable value
  // gets the warning.
  if (!value || !*value) return {};
  auto origin = content_host_origin(value);
  if (!origin) {
    log::warn(std::string(kContentHostVariable) + " is not an https:// origin (or http:// on the loopback address); ignored");
    return {};
  }
  return *origin;
}

ContentDownloader curl_downloader() {
  return [](const DownloadRequest& request) -> Result<DownloadResponse> {
    static std::once_flag init;
    // libcurl's global initialisation runs once per process, before the first handle is created.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Error{"unavailable", "Content download failed (the transfer could not be started)"};
    Body body;
    body.limit = request.max_bytes;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // The first request may use https or http, but redirects may only go to https. This keeps an
    // http start from being redirected to plain http elsewhere.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
    // Keeps libcurl from using signals for its timeouts, which matters when downloads run on
    // threads other than the main one.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // Lets libcurl stop early when the server announces a size larger than the limit; collect
    // enforces the same limit on the bytes that actually arrive.
    if (request.max_bytes) curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // This is checked before the return code, because a refused chunk makes curl_easy_perform fail
    // too.
    if (body.too_long || code == CURLE_FILESIZE_EXCEEDED) {
      // Longer than the file can be: it cannot pass the integrity check.
      return DownloadResponse{static_cast<int>(status), std::move(body.bytes)};
    }
    if (code != CURLE_OK) {
      return Error{"unavailable", std::string("Content download failed (") + curl_easy_strerror(code) + ")"};
    }
    return DownloadResponse{static_cast<int>(status), std::move(body.bytes)};
  };
}

}  // namespace lomaru::content
