#include "core/accounts/provider_keys.h"

#include <curl/curl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "core/base/json.h"
#include "core/base/log.h"

namespace lomaru::accounts {
namespace {

constexpr size_t kMaxKeySetBytes = 1 << 20;
constexpr int kMinKeyBits = 2048;

Error keys_unavailable(const std::string& why) {
  return Error{"unavailable", "The sign-in keys could not be fetched: " + why};
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An RSA public key from its modulus and exponent (big-endian bytes).
PublicKey rsa_public_key(const std::string& modulus, const std::string& exponent) {
  auto to_bn = [](const std::string& bytes) {
    return std::unique_ptr<BIGNUM, decltype(&BN_free)>(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr),
        &BN_free);
  };
  auto n = to_bn(modulus);
  auto e = to_bn(exponent);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
  if (!n || !e || !build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    return nullptr;
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  PublicKey held(key, &EVP_PKEY_free);
  if (EVP_PKEY_get_bits(key) < kMinKeyBits) return nullptr;
  return held;
}

class CurlHttpTransport final : public HttpTransport {
 public:
  Result<HttpResponse> get(const std::string& url) override {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return Error{"unavailable", "The network could not be used."};
    HttpResponse response;
    bool too_large = false;
    struct Sink {
      HttpResponse* response;
      bool* too_large;
    } sink{&response, &too_large};
    auto write = +[](char* data, size_t size, size_t count, void* user) -> size_t {
      auto* s = static_cast<Sink*>(user);
      if (s->response->body.size() + size * count > kMaxKeySetBytes) {
        *s->too_large = true;
        return 0;
      }
      s->response->body.append(data, size * count);
      return size * count;
    };
    auto header = +[](char* data, size_t size, size_t count, void* user) -> size_t {
      auto* s = static_cast<Sink*>(user);
      const std::string line(data, size * count);
      const size_t colon = line.find(':');
      if (colon != std::string::npos && lower_ascii(line.substr(0, colon)) == "cache-control") {
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        s->response->cache_control = first == std::string::npos ? "" : value.substr(first, last - first + 1);
      }
      return size * count;
    };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "Lomaru");
    const CURLcode code = curl_easy_perform(curl.get());
    if (too_large) return Error{"unavailable", "The answer was larger than expected."};
    if (code != CURLE_OK) return Error{"unavailable", curl_easy_strerror(code)};
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return response;
  }
};

}  // namespace

std::shared_ptr<HttpTransport> make_curl_http_transport() { return std::make_shared<CurlHttpTransport>(); }

std::optional<std::string> base64url_decode(const std::string& text) {
  std::string input = text;
  while (!input.empty() && input.back() == '=') input.pop_back();
  std::string bytes(input.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), input.data(), input.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::optional<int64_t> cache_max_age(const std::string& cache_control) {
  const std::string text = lower_ascii(cache_control);
  std::optional<int64_t> max_age;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    std::string directive = text.substr(start, comma - start);
    directive.erase(0, directive.find_first_not_of(" \t"));
    directive.erase(directive.find_last_not_of(" \t") + 1);
    if (directive == "no-store" || directive == "no-cache") return std::nullopt;
    if (directive.rfind("max-age=", 0) == 0) {
      const std::string digits = directive.substr(8);
      if (!digits.empty() && digits.size() <= 12 && std::all_of(digits.begin(), digits.end(), ::isdigit))
        max_age = std::stoll(digits);
    }
    start = comma + 1;
  }
  return max_age;
}

Result<std::map<std::string, PublicKey>> parse_key_set(const std::string& json_text) {
  const Json set = Json::parse(json_text, nullptr, false);
  if (set.is_discarded() || !set.is_object() || !set.contains("keys") || !set["keys"].is_array())
    return keys_unavailable("the key set could not be read.");
  std::map<std::string, PublicKey> keys;
  for (const Json& entry : set["keys"]) {
    if (!entry.is_object()) continue;
    auto text = [&](const char* field) {
      return entry.contains(field) && entry[field].is_string() ? entry[field].get<std::string>() : std::string();
    };
    if (text("kty") != "RSA" || text("kid").empty()) continue;
    if (entry.contains("use") && text("use") != "sig") continue;
    if (entry.contains("alg") && text("alg") != "RS256") continue;
    const auto modulus = base64url_decode(text("n"));
    const auto exponent = base64url_decode(text("e"));
    if (!modulus || !exponent || modulus->empty() || exponent->empty()) continue;
    if (auto key = rsa_public_key(*modulus, *exponent)) keys[text("kid")] = std::move(key);
  }
  if (keys.empty()) return keys_unavailable("the key set holds no usable key.");
  return keys;
}

ProviderKeys::ProviderKeys(std::shared_ptr<HttpTransport> transport, const Clock* clock)
    : transport_(std::move(transport)), clock_(clock) {}

int64_t ProviderKeys::now() const { return clock_ ? clock_->now_ms() : system_clock().now_ms(); }

Result<ProviderKeys::KeySet> ProviderKeys::fetch(const std::string& keys_url) {
  if (!transport_) return keys_unavailable("there is no network access.");
  auto response = transport_->get(keys_url);
  if (!response) return keys_unavailable(response.error().message);
  if (response.value().status != 200)
    return keys_unavailable("the server answered with status " + std::to_string(response.value().status) + ".");
  auto keys = parse_key_set(response.value().body);
  if (!keys) return keys.error();
  KeySet set;
  set.keys = std::move(keys.value());
  set.fetched_at = now();
  const auto max_age = cache_max_age(response.value().cache_control);
  const int64_t lifetime =
      max_age ? std::min(*max_age, kMaxKeysLifetimeMs / 1000) * 1000 : kDefaultKeysLifetimeMs;
  set.expires_at = set.fetched_at + lifetime;
  return set;
}

Result<PublicKey> ProviderKeys::key(const std::string& keys_url, const std::string& kid) {
  const Error unknown{"auth/invalid-credential", "The sign-in token was signed with a key that its provider does not publish."};
  {
    std::lock_guard lock(mutex_);
    if (auto kept = sets_.find(keys_url); kept != sets_.end()) {
      const KeySet& set = kept->second;
      const bool fresh = now() < set.expires_at;
      if (fresh) {
        if (auto found = set.keys.find(kid); found != set.keys.end()) return found->second;
        // A rotated key: fetch again, but not over and over for made-up key ids.
        if (now() - set.fetched_at < kMinRefetchIntervalMs) return unknown;
      }
    }
  }
  auto fetched = fetch(keys_url);
  if (!fetched) {
    log::warn("Fetching the sign-in keys failed: " + fetched.error().message);
    return fetched.error();
  }
  std::lock_guard lock(mutex_);
  KeySet& set = sets_[keys_url] = std::move(fetched.value());
  if (auto found = set.keys.find(kid); found != set.keys.end()) return found->second;
  return unknown;
}

}  // namespace lomaru::accounts
