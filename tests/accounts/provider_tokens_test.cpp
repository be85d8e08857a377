#include "core/accounts/provider_tokens.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rsa.h>
#include <sodium.h>

#include "tests/accounts/provider_testing.h"

namespace lomaru::accounts {
namespace {

using testing_provider::KeyPair;
using testing_provider::KeyServer;
using testing_provider::base64url;
using testing_provider::sign_token;

constexpr int64_t kNow = 1770890400000;  // 2026-02-12T10:00:00Z
constexpr int64_t kNowSeconds = kNow / 1000;

ProviderConfig configured() {
  ProviderConfig config;
  config.google_client_id = "123-abc.apps.googleusercontent.com";
  config.apple_service_id = "app.lomaru.signin";
  config.sign_in_page = "https://sign-in.example/desktop-sign-in.html";
  config.google_keys_url = "https://keys.example/google";
  config.apple_keys_url = "https://keys.example/apple";
  return config;
}

Json google_claims() {
  return {{"iss", "https://accounts.google.com"}, {"aud", "123-abc.apps.googleusercontent.com"},
          {"sub", "110169484474386276334"},       {"email", "ana@example.com"},
          {"email_verified", true},              {"name", "Ana Maria Silva"},
          {"picture", "https://lh3.example/a.jpg"}, {"iat", kNowSeconds - 30},
          {"exp", kNowSeconds + 3570}};
}

class ProviderTokensTest : public ::testing::Test {
 protected:
  ProviderTokensTest() {
    server_->serve("https://keys.example/google", {key_.jwk("k1")}, "public, max-age=3600");
    server_->serve("https://keys.example/apple", {key_.jwk("a1")}, "max-age=86400");
  }
  Result<Json> verify(const std::string& token, const std::string& provider = "google") {
    return verifier_.verify(token, token_expectations(provider, configured()));
  }

  static KeyPair key_;    // the provider's
  static KeyPair other_;  // anyone else's
  ManualClock clock_{kNow};
  std::shared_ptr<KeyServer> server_ = std::make_shared<KeyServer>();
  std::shared_ptr<ProviderKeys> keys_ = std::make_shared<ProviderKeys>(server_, &clock_);
  ProviderTokenVerifier verifier_{keys_, &clock_};
};
KeyPair ProviderTokensTest::key_;
KeyPair ProviderTokensTest::other_;

TEST_F(ProviderTokensTest, GoogleTokensAreCheckedClaimByClaim) {
  const Json rs256 = {{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}};
  auto with = [](Json claims, const char* name, Json value) {
    if (value.is_null()) claims.erase(name);
    else claims[name] = std::move(value);
    return claims;
  };
  const std::string valid = sign_token(key_, rs256, google_claims());
  const std::string tampered = [&] {
    // The claims of another account under the valid token's signature.
    const std::string other = sign_token(key_, rs256, with(google_claims(), "sub", "1"));
    const size_t a = valid.find('.'), b = valid.rfind('.');
    const size_t oa = other.find('.'), ob = other.rfind('.');
    return valid.substr(0, a) + other.substr(oa, ob - oa) + valid.substr(b);
  }();
  const std::string hs256 = [&] {
    // The public key's own JWK text as an HMAC secret: the classic confusion.
    const std::string head = base64url(Json{{"alg", "HS256"}, {"kid", "k1"}}.dump()) + "." +
                             base64url(google_claims().dump());
    const std::string secret = key_.jwk("k1").dump();
    unsigned char mac[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(head.data()),
         head.size(), mac, &length);
    return head + "." + base64url(std::string(reinterpret_cast<char*>(mac), length));
  }();
  const std::string none =
      base64url(Json{{"alg", "none"}, {"kid", "k1"}}.dump()) + "." + base64url(google_claims().dump()) + ".";

  struct Case {
    const char* name;
    std::string token;
    const char* fault;  // nullptr: accepted
  } cases[] = {
      {"valid", valid, nullptr},
      {"issuer without scheme", sign_token(key_, rs256, with(google_claims(), "iss", "accounts.google.com")), nullptr},
      {"audience as a list of one", sign_token(key_, rs256, with(google_claims(), "aud", Json::array({"123-abc.apps.googleusercontent.com"}))), nullptr},
      {"expired within the leeway", sign_token(key_, rs256, with(google_claims(), "exp", kNowSeconds - 60)), nullptr},
      {"signed by another key", sign_token(other_, rs256, google_claims()), "signature does not match"},
      {"claims changed after signing", tampered, "signature does not match"},
      {"other audience", sign_token(key_, rs256, with(google_claims(), "aud", "someone-else.apps.googleusercontent.com")), "another application"},
      {"audience of two", sign_token(key_, rs256, with(google_claims(), "aud", Json::array({"123-abc.apps.googleusercontent.com", "x"}))), "another application"},
      {"other issuer", sign_token(key_, rs256, with(google_claims(), "iss", "https://accounts.google.com.evil.example")), "another issuer"},
      {"Apple's issuer", sign_token(key_, rs256, with(google_claims(), "iss", "https://appleid.apple.com")), "another issuer"},
      {"expired", sign_token(key_, rs256, with(google_claims(), "exp", kNowSeconds - 180)), "expired"},
      {"no expiry", sign_token(key_, rs256, with(google_claims(), "exp", nullptr)), "expired"},
      {"issued in the future", sign_token(key_, rs256, with(google_claims(), "iat", kNowSeconds + 600)), "future"},
      {"no subject", sign_token(key_, rs256, with(google_claims(), "sub", "")), "names no account"},
      {"alg none", none, "RS256"},
      {"alg HS256", hs256, "RS256"},
      {"alg RS512", sign_token(key_, {{"alg", "RS512"}, {"kid", "k1"}}, google_claims()), "RS256"},
      {"unknown key id", sign_token(key_, {{"alg", "RS256"}, {"kid", "k9"}}, google_claims()), "does not publish"},
      {"no key id", sign_token(key_, {{"alg", "RS256"}}, google_claims()), "does not name its signing key"},
      {"two parts", valid.substr(0, valid.rfind('.')), "not a signed token"},
      {"not base64", "a*b.c*d.e*f", "could not be read"},
  };
  for (const auto& c : cases) {
    clock_.set(kNow);
    auto result = verify(c.token);
    if (!c.fault) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message;
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().code, "auth/invalid-credential") << c.name;
    EXPECT_NE(result.error().message.find(c.fault), std::string::npos) << c.name << ": " << result.error().message;
    // The token itself never appears in the error.
    EXPECT_EQ(result.error().message.find(c.token.substr(0, 20)), std::string::npos) << c.name;
  }
}

TEST_F(ProviderTokensTest, AppleIdentityAndNonce) {
  const Json claims = {{"iss", "https://appleid.apple.com"}, {"aud", "app.lomaru.signin"}, {"sub", "001234.abcd.0001"},
                       {"email", "x1y2@privaterelay.appleid.com"}, {"email_verified", "true"},
                       {"nonce", [] {
                          unsigned char digest[32];
                          const std::string raw = "raw-nonce-of-this-attempt";
                          crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
                          char hex[65];
                          sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
                          return std::string(hex);
                        }()},
                       {"iat", kNowSeconds}, {"exp", kNowSeconds + 600}};
  const std::string token = sign_token(key_, {{"alg", "RS256"}, {"kid", "a1"}}, claims);

  auto identity = verifier_.identity("apple", token, configured(), std::string("raw-nonce-of-this-attempt"));
  ASSERT_TRUE(identity.ok()) << identity.error().message;
  EXPECT_EQ(identity.value().provider, "apple.com");
  EXPECT_EQ(identity.value().subject, "001234.abcd.0001");
  EXPECT_EQ(identity.value().email, "x1y2@privaterelay.appleid.com");
  EXPECT_TRUE(identity.value().email_verified);
  EXPECT_FALSE(identity.value().display_name);

  auto replayed = verifier_.identity("apple", token, configured(), std::string("another-attempt"));
  ASSERT_FALSE(replayed.ok());
  EXPECT_NE(replayed.error().message.find("another sign-in"), std::string::npos);
  // An Apple token is no Google token: the issuer and audience differ.
  EXPECT_FALSE(verifier_.identity("google", token, configured(), std::nullopt).ok());

  ProviderConfig unconfigured = configured();
  unconfigured.apple_service_id.clear();
  auto refused = verifier_.identity("apple", token, unconfigured, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "auth/operation-not-allowed");
}

TEST_F(ProviderTokensTest, KeysAreKeptForTheirMaxAgeAndFetchedAgainForANewKeyId) {
  const Json rs256_k1 = {{"alg", "RS256"}, {"kid", "k1"}};
  const Json rs256_k2 = {{"alg", "RS256"}, {"kid", "k2"}};
  auto token = [&](const Json& header, const KeyPair& key) {
    Json claims = google_claims();
    claims["iat"] = clock_.now_ms() / 1000;
    claims["exp"] = clock_.now_ms() / 1000 + 3600;
    return sign_token(key, header, claims);
  };
  ASSERT_TRUE(verify(token(rs256_k1, key_)).ok());
  ASSERT_TRUE(verify(token(rs256_k1, key_)).ok());
  EXPECT_EQ(server_->fetches, 1);

  // The provider rotates: k2 appears. Moments after a fetch a made-up key id fetches nothing...
  server_->serve("https://keys.example/google", {key_.jwk("k1"), other_.jwk("k2")}, "max-age=3600");
  clock_.advance(10'000);
  EXPECT_FALSE(verify(token(rs256_k2, other_)).ok());
  EXPECT_EQ(server_->fetches, 1);
  // ...later the unknown key id fetches the set again and finds the new key.
  clock_.advance(kMinRefetchIntervalMs);
  auto rotated = verify(token(rs256_k2, other_));
  EXPECT_TRUE(rotated.ok()) << rotated.error().message;
  EXPECT_EQ(server_->fetches, 2);

  // After max-age the set is fetched again; a failed fetch verifies nothing.
  clock_.advance(3600'000);
  server_->fail = true;
  auto offline = verify(token(rs256_k1, key_));
  ASSERT_FALSE(offline.ok());
  EXPECT_EQ(offline.error().code, "unavailable");
  EXPECT_EQ(server_->fetches, 3);
}

TEST(ProviderKeySets, CacheControlAndKeySelection) {
  EXPECT_EQ(cache_max_age("public, max-age=19845, must-revalidate, no-transform"), 19845);
  EXPECT_EQ(cache_max_age("Max-Age=60"), 60);
  EXPECT_EQ(cache_max_age(""), std::nullopt);
  EXPECT_EQ(cache_max_age("max-age=60, no-store"), std::nullopt);
  EXPECT_EQ(cache_max_age("max-age=soon"), std::nullopt);

  static KeyPair key;
  Json set = {{"keys", Json::array({key.jwk("good"), key.jwk("enc"), key.jwk("hs"), {{"kty", "EC"}, {"kid", "ec"}}})}};
  set["keys"][1]["use"] = "enc";
  set["keys"][2]["alg"] = "HS256";
  auto keys = parse_key_set(set.dump());
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  EXPECT_EQ(keys.value().size(), 1u);
  EXPECT_TRUE(keys.value().count("good"));
  EXPECT_FALSE(parse_key_set("{\"keys\": []}").ok());
  EXPECT_FALSE(parse_key_set("<html>").ok());
}

TEST(ProviderConfiguration, SettingsRecordWithEnvironmentOverrides) {
  const Json record = {{"googleClientId", "g-client"}, {"appleServiceId", "a-service"},
                       {"signInPage", "https://sign-in.example/desktop-sign-in.html"}};
  auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };

  ProviderConfig empty = provider_config_from(std::nullopt, none);
  EXPECT_FALSE(empty.google());
  EXPECT_FALSE(empty.apple());
  EXPECT_EQ(empty.google_keys_url, kGoogleKeysUrl);

  ProviderConfig from_record = provider_config_from(record, none);
  EXPECT_TRUE(from_record.google());
  EXPECT_TRUE(from_record.apple());

  auto environment = [](const char* name) -> std::optional<std::string> {
    const std::string key = name;
    if (key == "LOMARU_GOOGLE_CLIENT_ID") return "env-client";
    if (key == "LOMARU_APPLE_SERVICE_ID") return "";  // empty: the record stands
    if (key == "LOMARU_GOOGLE_KEYS_URL") return "http://127.0.0.1:8123/keys";
    return std::nullopt;
  };
  ProviderConfig overridden = provider_config_from(record, environment);
  EXPECT_EQ(overridden.google_client_id, "env-client");
  EXPECT_EQ(overridden.apple_service_id, "a-service");
  EXPECT_EQ(overridden.google_keys_url, "http://127.0.0.1:8123/keys");

  // A page the sign-in listener would refuse, and keys over plain HTTP from afar, are not taken.
  ProviderConfig unusable = provider_config_from(
      Json{{"googleClientId", "g"}, {"signInPage", "http://sign-in.example/p.html"}, {"appleKeysUrl", "http://keys.example/"}},
      none);
  EXPECT_FALSE(unusable.google());
  EXPECT_EQ(unusable.apple_keys_url, kAppleKeysUrl);
  EXPECT_FALSE(provider_config_from(Json{{"googleClientId", "g"}, {"signInPage", "https://a.example/\np"}}, none).google());
}

}  // namespace
}  // namespace lomaru::accounts
