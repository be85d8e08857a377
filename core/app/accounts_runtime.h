#pragma once
// Opens what accounts stand on in a data folder: the document store
// (documents.sqlite3) behind CloudStore, the blob store (blobs/), the server
// functions, the account records; then starts the account service and
// registers its commands. Without a data folder nothing is opened or written
// (catalogue printing): the commands exist and report that nothing is stored.
#include <filesystem>
#include <memory>
#include <string>

#include "core/app/accounts.h"
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"

namespace lomaru::app {

struct AccountRuntime {
  std::shared_ptr<CloudStore> cloud;          // null without a data folder
  std::shared_ptr<BlobStore> blobs;           // null without a data folder
  std::shared_ptr<ServerFunctions> functions;
  std::shared_ptr<AuthService> auth;
  std::unique_ptr<AccountService> accounts;
};

// The local setting that configures the password-reset mail transport:
// {"url": "smtps://host:465", "from": "address", "username": "name"}; the
// password comes from LOMARU_SMTP_PASSWORD only.
inline constexpr const char* kSmtpTransportKey = "lomaru-smtp-transport";

AccountRuntime start_accounts(const std::filesystem::path& data_dir, SettingsStore& settings, EventHub& events,
                              CommandRegistry& commands, const std::string& app_version);

}  // namespace lomaru::app
