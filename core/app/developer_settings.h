#pragma once
// Developer accounts: those whose e-mail address, lower-cased, is in the
// developer list. The list is the setting "lomaru-developer-emails" (a JSON
// list of addresses) and defaults to the one built into the program. Only the
// program changes it; the page can ask, never write.
#include <string>
#include <vector>

#include "core/app/settings_store.h"

namespace lomaru::app {

const std::vector<std::string>& built_in_developer_emails();

// The list in force: the setting when it is a list of texts, else the built-in one.
std::vector<std::string> developer_emails(SettingsStore& store);
bool is_developer_email(SettingsStore& store, const std::string& email);

}  // namespace lomaru::app
