#include "core/accounts/provider_tokens.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <cmath>

#include "core/base/random.h"

namespace lomaru::accounts {
namespace {

Error rejected(const std::string& why) { return Error{"auth/invalid-credential", "The sign-in could not be verified: " + why}; }

bool verify_rs256(evp_pkey_st* key, const std::string& signed_text, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size()) == 1;
}

std::optional<Json> json_object_of(const std::string& base64url) {
  const auto bytes = base64url_decode(base64url);
  if (!bytes) return std::nullopt;
  Json value = Json::parse(*bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// Seconds since the epoch of a time claim, when it is a finite number.
std::optional<double> seconds_claim(const Json& claims, const char* name) {
  if (!claims.contains(name) || !claims[name].is_number()) return std::nullopt;
  const double value = claims[name].get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string text_claim(const Json& claims, const char* name) {
  return claims.contains(name) && claims[name].is_string() ? claims[name].get<std::string>() : std::string();
}

std::string sha256_hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string provider_name(const std::string& provider) { return provider == "apple" ? "Apple" : "Google"; }

}  // namespace

TokenExpectations token_expectations(const std::string& provider, const ProviderConfig& config) {
  TokenExpectations expected;
  if (provider == "apple") {
    expected.issuers = {"https://appleid.apple.com"};
    expected.audience = config.apple_service_id;
    expected.keys_url = config.apple_keys_url;
  } else {
    expected.issuers = {"accounts.google.com", "https://accounts.google.com"};
    expected.audience = config.google_client_id;
    expected.keys_url = config.google_keys_url;
  }
  return expected;
}

ProviderTokenVerifier::ProviderTokenVerifier(std::shared_ptr<ProviderKeys> keys, const Clock* clock)
    : keys_(std::move(keys)), clock_(clock) {}

int64_t ProviderTokenVerifier::now() const { return clock_ ? clock_->now_ms() : system_clock().now_ms(); }

Result<Json> ProviderTokenVerifier::verify(const std::string& token, const TokenExpectations& expected) {
  if (token.empty() || token.size() > kMaxIdTokenLength) return rejected("the token is missing or too long.");
  const size_t first = token.find('.');
  const size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
    return rejected("the token is not a signed token.");
  const auto header = json_object_of(token.substr(0, first));
  const auto claims = json_object_of(token.substr(first + 1, second - first - 1));
  const auto signature = base64url_decode(token.substr(second + 1));
  if (!header || !claims || !signature) return rejected("the token could not be read.");

  // Only RS256: "none", HMAC (with the public key as secret) and the rest are refused.
  if (text_claim(*header, "alg") != "RS256") return rejected("the token is not signed with RS256.");
  if (header->contains("crit")) return rejected("the token asks for extensions that are not supported.");
  const std::string kid = text_claim(*header, "kid");
  if (kid.empty()) return rejected("the token does not name its signing key.");
  if (expected.audience.empty() || expected.keys_url.empty()) return rejected("the provider is not set up.");

  auto key = keys_->key(expected.keys_url, kid);
  if (!key) return key.error();
  if (!verify_rs256(key.value().get(), token.substr(0, second), *signature))
    return rejected("the token's signature does not match.");

  const std::string issuer = text_claim(*claims, "iss");
  bool issuer_ok = false;
  for (const auto& allowed : expected.issuers) issuer_ok = issuer_ok || issuer == allowed;
  if (!issuer_ok) return rejected("the token comes from another issuer.");

  // The audience: this machine's client id, alone (a list of one is the same).
  const Json& audience = claims->contains("aud") ? (*claims)["aud"] : Json(nullptr);
  const bool audience_ok = (audience.is_string() && audience.get<std::string>() == expected.audience) ||
                           (audience.is_array() && audience.size() == 1 && audience[0].is_string() &&
                            audience[0].get<std::string>() == expected.audience);
  if (!audience_ok) return rejected("the token was issued to another application.");

  const double now_seconds = static_cast<double>(now()) / 1000.0;
  const double leeway_seconds = static_cast<double>(kTokenClockLeewayMs) / 1000.0;
  const auto expires = seconds_claim(*claims, "exp");
  if (!expires || *expires + leeway_seconds <= now_seconds) return rejected("the token has expired.");
  const auto issued = seconds_claim(*claims, "iat");
  if (!issued || *issued - leeway_seconds > now_seconds) return rejected("the token was issued in the future.");

  if (text_claim(*claims, "sub").empty()) return rejected("the token names no account.");

  if (expected.nonce) {
    const std::string nonce = text_claim(*claims, "nonce");
    if (nonce.empty() || (!constant_time_equal(nonce, *expected.nonce) && !constant_time_equal(nonce, sha256_hex(*expected.nonce))))
      return rejected("the token belongs to another sign-in.");
  }
  return *claims;
}

Result<ProviderIdentity> ProviderTokenVerifier::identity(const std::string& provider, const std::string& token,
                                                         const ProviderConfig& config,
                                                         const std::optional<std::string>& nonce) {
  if (provider != "google" && provider != "apple")
    return Error{"invalid-argument", "The sign-in provider must be google or apple."};
  const bool configured = provider == "apple" ? config.apple() : config.google();
  if (!configured)
    return Error{"auth/operation-not-allowed", "Sign-in with " + provider_name(provider) + " is not set up on this machine."};
  TokenExpectations expected = token_expectations(provider, config);
  expected.nonce = nonce;
  auto claims = verify(token, expected);
  if (!claims) return claims.error();
  const Json& c = claims.value();

  ProviderIdentity identity;
  identity.provider = provider == "apple" ? "apple.com" : "google.com";
  identity.subject = text_claim(c, "sub");
  identity.email = text_claim(c, "email");
  // Apple writes the flag as text.
  identity.email_verified = c.contains("email_verified") && ((c["email_verified"].is_boolean() && c["email_verified"].get<bool>()) ||
                                                              (c["email_verified"].is_string() && c["email_verified"] == "true"));
  std::string name = text_claim(c, "name");
  if (name.empty()) {
    name = text_claim(c, "given_name");
    const std::string family = text_claim(c, "family_name");
    if (!family.empty()) name += (name.empty() ? "" : " ") + family;
  }
  if (!name.empty()) identity.display_name = name;
  const std::string picture = text_claim(c, "picture");
  if (picture.rfind("https://", 0) == 0) identity.photo_url = picture;
  return identity;
}

}  // namespace lomaru::accounts
