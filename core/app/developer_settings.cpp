#include "core/app/developer_settings.h"

#include <algorithm>

#include "core/app/settings_keys.h"

namespace lomaru::app {

namespace {
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}  // namespace

const std::vector<std::string>& built_in_developer_emails() {
  static const std::vector<std::string> emails = {"dev@lomaru.app"};
  return emails;
}

std::vector<std::string> developer_emails(SettingsStore& store) {
  auto record = store.read_record(settings_keys::kDeveloperEmails);
  if (!record || !record->is_array()) return built_in_developer_emails();
  std::vector<std::string> emails;
  for (const auto& entry : *record) {
    if (!entry.is_string()) return built_in_developer_emails();
    emails.push_back(lower_ascii(trim(entry.get<std::string>())));
  }
  return emails;
}

bool is_developer_email(SettingsStore& store, const std::string& email) {
  const std::string wanted = lower_ascii(trim(email));
  if (wanted.empty()) return false;
  const auto emails = developer_emails(store);
  return std::find(emails.begin(), emails.end(), wanted) != emails.end();
}

}  // namespace lomaru::app
