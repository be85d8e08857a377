#include "core/accounts/provider_config.h"

#include <cstdlib>

#include "core/base/log.h"

namespace lomaru::accounts {
namespace {

constexpr size_t kMaxValueLength = 2048;

// C0 and C1 controls (U+0080 to U+009F are C2 80 to C2 9F in UTF-8).
bool has_control_characters(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

bool starts_with(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

bool loopback_http(const std::string& url) {
  for (const char* head : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/", "http://[::1]:",
                           "http://[::1]/"})
    if (starts_with(url, head)) return true;
  return false;
}

enum class Kind { Identifier, Page, KeysAddress };

bool acceptable(const std::string& value, Kind kind) {
  if (value.size() > kMaxValueLength || has_control_characters(value)) return false;
  switch (kind) {
    case Kind::Identifier: return value.find_first_of(" \t") == std::string::npos;
    // The sign-in listener refuses any other return page.
    case Kind::Page: return starts_with(value, "https://") && value.size() > 8;
    case Kind::KeysAddress: return (starts_with(value, "https://") && value.size() > 8) || loopback_http(value);
  }
  return false;
}

void take(std::string& field, const std::optional<Json>& record, const char* key, const EnvironmentLookup& environment,
          const char* variable, Kind kind) {
  std::optional<std::string> value;
  if (record && record->is_object() && record->contains(key) && (*record)[key].is_string())
    value = (*record)[key].get<std::string>();
  if (environment)
    if (auto overridden = environment(variable); overridden && !overridden->empty()) value = overridden;
  if (!value || value->empty()) return;
  if (!acceptable(*value, kind)) {
    log::warn(std::string("The sign-in setting ") + key + " is not usable and is ignored.");
    return;
  }
  field = *value;
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

ProviderConfig provider_config_from(const std::optional<Json>& record, const EnvironmentLookup& environment) {
  ProviderConfig config;
  take(config.google_client_id, record, "googleClientId", environment, "LOMARU_GOOGLE_CLIENT_ID", Kind::Identifier);
  take(config.apple_service_id, record, "appleServiceId", environment, "LOMARU_APPLE_SERVICE_ID", Kind::Identifier);
  take(config.sign_in_page, record, "signInPage", environment, "LOMARU_SIGN_IN_PAGE", Kind::Page);
  take(config.google_keys_url, record, "googleKeysUrl", environment, "LOMARU_GOOGLE_KEYS_URL", Kind::KeysAddress);
  take(config.apple_keys_url, record, "appleKeysUrl", environment, "LOMARU_APPLE_KEYS_URL", Kind::KeysAddress);
  return config;
}

}  // namespace lomaru::accounts
