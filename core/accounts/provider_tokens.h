#pragma once
// Verification of the ID token that Google or Apple hands back after the
// browser sign-in, before any account is signed in: an RS256 signature by one
// of the provider's published keys, the provider as issuer, this machine's
// OAuth client as audience, a token that has not expired and was not issued
// in the future, and, when a nonce was used, the same nonce. Tokens are never
// logged or put into error texts.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/accounts/auth.h"
#include "core/accounts/provider_config.h"
#include "core/accounts/provider_keys.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/base/result.h"

namespace lomaru::accounts {

// How far the provider's clock and this machine's may disagree.
inline constexpr int64_t kTokenClockLeewayMs = 2 * 60 * 1000;
inline constexpr size_t kMaxIdTokenLength = 16384;

struct TokenExpectations {
  std::vector<std::string> issuers;  // any one of them
  std::string audience;
  std::string keys_url;
  std::optional<std::string> nonce;  // the raw nonce; the token holds it or its SHA-256 in hex
};

// The issuers and audience of a provider ("google" or "apple") under a configuration.
TokenExpectations token_expectations(const std::string& provider, const ProviderConfig& config);

// Safe to use from any thread.
class ProviderTokenVerifier {
 public:
  explicit ProviderTokenVerifier(std::shared_ptr<ProviderKeys> keys, const Clock* clock = nullptr);

  // The claims of a token that passes every check; "auth/invalid-credential"
  // naming the failed check otherwise.
  Result<Json> verify(const std::string& token, const TokenExpectations& expected);

  // Verifies a provider's token and reads who it vouches for.
  Result<ProviderIdentity> identity(const std::string& provider, const std::string& token, const ProviderConfig& config,
                                    const std::optional<std::string>& nonce);

 private:
  int64_t now() const;
  std::shared_ptr<ProviderKeys> keys_;
  const Clock* clock_;
};

}  // namespace lomaru::accounts
