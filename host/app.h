#pragma once
// Builds the program's services and registers every command in the one catalogue.
#include <filesystem>
#include <memory>

#include "core/app/accounts_runtime.h"
#include "core/app/languages.h"
#include "core/app/settings_store.h"
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"
#include "core/content/content_runtime.h"
#include "host/host_commands.h"
#include "host/window.h"

namespace lomaru::host {

struct AppOptions {
  std::filesystem::path data_dir;  // empty: nothing is stored (catalogue printing)
};

struct App {
  CommandRegistry commands;
  EventHub events;
  CaptionState caption;
  std::unique_ptr<content::ContentRuntime> content;  // content files, query worker, curriculum
  std::unique_ptr<app::SettingsStore> settings;  // local settings; in memory only without a data folder
  std::unique_ptr<app::LanguageSettings> language_settings;  // the language choice, kept in `settings`
  std::unique_ptr<app::LanguageService> languages;           // the selected interface language
  // Documents, stored objects, server functions, accounts and the profile (last: it uses the others).
  app::AccountRuntime accounts;
};

// Builds the services and registers every command. `window` may be null
// (serve mode, catalogue printing).
void install_app(App& app, const AppOptions& options, Window* window);

}  // namespace lomaru::host
