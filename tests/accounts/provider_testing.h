#pragma once
// Test stand-ins for a sign-in provider: an RSA key made in the test, its
// JWK, tokens signed with it, and a key server behind the HTTP transport seam.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sodium.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/accounts/provider_keys.h"
#include "core/base/json.h"

namespace lomaru::accounts::testing_provider {

inline std::string base64url(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(text.find('\0'));
  return text;
}

struct KeyPair {
  std::shared_ptr<EVP_PKEY> key{EVP_RSA_gen(2048), &EVP_PKEY_free};

  std::string component(const char* name) const {
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key.get(), name, &bn);
    std::string bytes(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return bytes;
  }
  Json jwk(const std::string& kid) const {
    return {{"kty", "RSA"}, {"use", "sig"}, {"alg", "RS256"}, {"kid", kid},
            {"n", base64url(component(OSSL_PKEY_PARAM_RSA_N))}, {"e", base64url(component(OSSL_PKEY_PARAM_RSA_E))}};
  }
};

// header.claims.signature with an RS256 signature by `key`.
inline std::string sign_token(const KeyPair& key, const Json& header, const Json& claims) {
  const std::string signed_text = base64url(header.dump()) + "." + base64url(claims.dump());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.key.get());
  size_t length = 0;
  EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(signed_text.data()),
                 signed_text.size());
  std::string signature(length, '\0');
  EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                 reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size());
  signature.resize(length);
  return signed_text + "." + base64url(signature);
}

// Serves key sets by address and counts the fetches.
class KeyServer final : public HttpTransport {
 public:
  void serve(const std::string& url, std::vector<Json> keys, std::string cache_control) {
    std::lock_guard lock(mutex_);
    sets_[url] = HttpResponse{200, Json{{"keys", keys}}.dump(), std::move(cache_control)};
  }
  Result<HttpResponse> get(const std::string& url) override {
    std::lock_guard lock(mutex_);
    ++fetches;
    if (fail) return Error{"unavailable", "Could not resolve host."};
    if (auto found = sets_.find(url); found != sets_.end()) return found->second;
    return HttpResponse{404, "", ""};
  }
  int fetches = 0;
  bool fail = false;

 private:
  std::mutex mutex_;
  std::map<std::string, HttpResponse> sets_;
};

}  // namespace lomaru::accounts::testing_provider
