#pragma once
// The composition of the program: builds the services every module stands on
// (the task runner and scheduler, the local settings, the languages, the
// document and blob stores, the server functions, the content runtime), then
// adds the modules, each listed once here, in the order they build on each
// other. Adding a module registers its commands and opens its collections.
#include <filesystem>
#include <memory>

#include "core/accounts/accounts_module.h"
#include "core/app/languages.h"
#include "core/app/settings_store.h"
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"
#include "core/base/scheduler.h"
#include "core/base/task_runner.h"
#include "core/content/content_runtime.h"
#include "core/store/modules.h"
#include "core/store/offline_warmup.h"
#include "host/host_module.h"
#include "host/window.h"

namespace lomaru::host {

struct AppOptions {
  std::filesystem::path data_dir;  // empty: nothing is stored (catalogue printing)
};

struct App {
  App();
  ~App();

  CommandRegistry commands;
  EventHub events;
  CaptionState caption;
  std::unique_ptr<TaskRunner> tasks;
  std::unique_ptr<Scheduler> scheduler;
  std::unique_ptr<app::SettingsStore> settings;  // local settings; in memory only without a data folder
  std::unique_ptr<app::LanguageSettings> language_settings;  // the language choice, kept in `settings`
  std::unique_ptr<app::LanguageService> languages;           // the selected interface language
  std::unique_ptr<content::ContentRuntime> content;          // content files, query worker, curriculum
  // Documents and stored objects; null without a data folder.
  std::shared_ptr<store::CloudStore> cloud;
  std::shared_ptr<store::BlobStore> blobs;
  std::optional<Error> store_error;  // why the documents could not be opened
  std::shared_ptr<store::ServerFunctions> functions;
  std::unique_ptr<store::OfflineCacheWarmer> warmer;
  store::Modules modules;
  accounts::AccountsModule* accounts = nullptr;  // owned by `modules`
};

// Builds the services, adds every module and starts the accounts. `window`
// may be null (serve mode, catalogue printing).
void install_app(App& app, const AppOptions& options, Window* window);

}  // namespace lomaru::host
