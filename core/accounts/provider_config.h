#pragma once
// Which Google and Apple sign-in this machine offers. A deployment supplies
// the OAuth client of each provider and the address of the hosted sign-in
// page, in the local setting "lomaru-sign-in-providers" or the environment;
// nothing is built in, so a provider without its client id and the page is
// simply not offered.
#include <functional>
#include <optional>
#include <string>

#include "core/base/json.h"

namespace lomaru::accounts {

// Where the providers publish their token signing keys (JWKS).
inline constexpr const char* kGoogleKeysUrl = "https://www.googleapis.com/oauth2/v3/certs";
inline constexpr const char* kAppleKeysUrl = "https://appleid.apple.com/auth/keys";

struct ProviderConfig {
  std::string google_client_id;  // the audience of Google ID tokens
  std::string apple_service_id;  // the audience of Apple identity tokens
  std::string sign_in_page;      // https:// address of the hosted sign-in page
  std::string google_keys_url = kGoogleKeysUrl;
  std::string apple_keys_url = kAppleKeysUrl;

  bool google() const { return !google_client_id.empty() && !sign_in_page.empty(); }
  bool apple() const { return !apple_service_id.empty() && !sign_in_page.empty(); }
};

// Reads a variable of the process environment; tests pass their own.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_environment(const char* name);

// The record {googleClientId, appleServiceId, signInPage, googleKeysUrl,
// appleKeysUrl} overridden field by field by LOMARU_GOOGLE_CLIENT_ID,
// LOMARU_APPLE_SERVICE_ID, LOMARU_SIGN_IN_PAGE, LOMARU_GOOGLE_KEYS_URL and
// LOMARU_APPLE_KEYS_URL. Values that cannot be right (a page that is not
// https://, a key address that is neither https:// nor on the loopback
// interface, control characters) are dropped with a warning.
ProviderConfig provider_config_from(const std::optional<Json>& record,
                                    const EnvironmentLookup& environment = process_environment);

}  // namespace lomaru::accounts
