#pragma once
// The public keys that Google and Apple sign their ID tokens with, fetched
// from their published key sets (JWKS) through an HTTP transport seam and
// kept for as long as the answer's Cache-Control max-age allows.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/clock.h"
#include "core/base/result.h"

struct evp_pkey_st;  // OpenSSL's EVP_PKEY

namespace lomaru::accounts {

struct HttpResponse {
  int status = 0;
  std::string body;
  std::string cache_control;  // the Cache-Control header's value, empty when absent
};

// A GET of a web address; libcurl in the program, a fake in tests.
// Implementations may be called from any thread.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual Result<HttpResponse> get(const std::string& url) = 0;
};

// HTTPS (or loopback HTTP) GETs through libcurl with certificate checks and time-outs.
std::shared_ptr<HttpTransport> make_curl_http_transport();

using PublicKey = std::shared_ptr<evp_pkey_st>;

// Base64url text (the JWT and JWKS alphabet, padding optional) as bytes; none when malformed.
std::optional<std::string> base64url_decode(const std::string& text);

// The seconds of max-age in a Cache-Control value; none when absent, or when
// no-store or no-cache forbid keeping the answer.
std::optional<int64_t> cache_max_age(const std::string& cache_control);

// The RSA signing keys of a key set by key id. Keys that are not RSA, are
// marked for another use or algorithm than RS256 signatures, or are shorter
// than 2048 bits are left out; a set that is not JSON or has no usable key is an error.
Result<std::map<std::string, PublicKey>> parse_key_set(const std::string& json_text);

inline constexpr int64_t kDefaultKeysLifetimeMs = 5 * 60 * 1000;  // without max-age
inline constexpr int64_t kMaxKeysLifetimeMs = 24 * 60 * 60 * 1000;
// A token whose key id is unknown fetches the set again, at most this often.
inline constexpr int64_t kMinRefetchIntervalMs = 60 * 1000;

// Safe to use from any thread; a fetch runs outside the lock.
class ProviderKeys {
 public:
  explicit ProviderKeys(std::shared_ptr<HttpTransport> transport, const Clock* clock = nullptr);

  // The key `kid` of the set at `keys_url`: from the kept set while it is
  // fresh, else fetched. A key id missing from a kept set fetches the set
  // again (providers rotate their keys), unless it was fetched moments ago.
  Result<PublicKey> key(const std::string& keys_url, const std::string& kid);

 private:
  struct KeySet {
    std::map<std::string, PublicKey> keys;
    int64_t fetched_at = 0;
    int64_t expires_at = 0;
  };
  Result<KeySet> fetch(const std::string& keys_url);
  int64_t now() const;

  std::shared_ptr<HttpTransport> transport_;
  const Clock* clock_;
  std::mutex mutex_;  // guards sets_; never held while fetching
  std::map<std::string, KeySet> sets_;
};

}  // namespace lomaru::accounts
