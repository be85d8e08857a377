/*
 * Builds the account stack for one data folder and connects it to the settings, the event hub and
 * the command registry. The stores are opened first, then the auth service, then the account
 * service. The account service's commands are registered before it starts. A store that fails to
 * open is logged and left null, and the service then runs without it instead of stopping.
 */
#include "core/app/accounts_runtime.h"

#include "core/app/accounts_commands.h"
#include "core/app/document_store.h"
#include "core/app/settings_keys.h"
#include "core/base/log.h"

namespace lomaru::app {

AccountRuntime start_accounts(const std::filesystem::path& data_dir, SettingsStore& settings, EventHub& events,
                              CommandRegistry& commands, const std::string& app_version) {
  AccountRuntime runtime;
  runtime.functions = std::make_shared<ServerFunctions>();
  // With an empty path both stores stay null, so neither the profile service nor the deletion
  // function is created below.
  if (!data_dir.empty()) {
    auto documents = DocumentStore::open(data_dir / "documents.sqlite3");
    if (documents)
      runtime.cloud = std::make_shared<CloudStore>(
          std::make_shared<LocalCloudBackend>(documents.value(), std::make_shared<AccessRules>()));
    else
      log::error("The document store could not be opened: " + documents.error().message);
    auto blobs = BlobStore::open(data_dir / "blobs");
    if (blobs) {
      runtime.blobs = blobs.value();
      set_served_blob_store(runtime.blobs);
    } else {
      log::error("The blob store could not be opened: " + blobs.error().message);
    }
  }

  AuthOptions auth;
  auth.data_dir = data_dir;
  // The lambdas keep this pointer and read the record at each call, so setting changes take effect
  // at once. The settings store must outlive the runtime.
  SettingsStore* store = &settings;
  auth.mail = [store]() -> std::unique_ptr<MailTransport> {
    auto smtp = smtp_settings_from(store->read_record(kSmtpTransportKey));
    if (!smtp) return nullptr;
    return make_smtp_transport(std::move(*smtp));
  };
  runtime.auth = std::make_shared<AuthService>(std::move(auth));

  AccountServiceOptions options;
  options.auth = runtime.auth;
  if (runtime.cloud)
    options.profiles = std::make_shared<UserProfileService>(UserProfileServiceOptions{runtime.cloud, runtime.blobs});
  options.functions = runtime.functions;
  options.settings = &settings;
  // Captures the hub by reference, so the hub must outlive the account service.
  options.emit = [&events](const std::string& name, const Json& payload) { events.emit(name, payload); };
  options.app_version = app_version;
  options.provider_config = [store]() {
    return provider_config_from(store->read_record(settings_keys::kSignInProviders));
  };
  options.provider_tokens =
      std::make_shared<ProviderTokenVerifier>(std::make_shared<ProviderKeys>(make_curl_http_transport()));
  if (runtime.cloud) {
    if (auto status = define_delete_user_account(*runtime.functions, runtime.cloud, runtime.blobs, runtime.auth);
        !status.ok())
      log::error("The account deletion function could not be defined: " + status.error().message);
  }
  // A unique_ptr keeps the service's address stable when the runtime is returned by value, so the
  // commands' captured reference stays valid.
  runtime.accounts = std::make_unique<AccountService>(std::move(options));
  register_account_commands(commands, *runtime.accounts);
  // Catalogue printing opens nothing, not even the in-memory account store.
  if (!data_dir.empty()) runtime.accounts->start();
  return runtime;
}

}  // namespace lomaru::app
