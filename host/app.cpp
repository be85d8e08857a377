#include "host/app.h"

#include "core/app/cloud_store_commands.h"
#include "core/app/languages.h"
#include "core/app/settings_commands.h"
#include "core/content/content_commands.h"
#include "core/content/content_download.h"
#include "core/planning/plan_commands.h"

namespace lomaru::host {

void install_app(App& app, const AppOptions& options, Window* window) {
  register_host_commands(app.commands, app.events, window, app.caption);
  app.settings = app::SettingsStore::for_data_dir(options.data_dir);
  app::register_settings_commands(app.commands, *app.settings);
  app::forward_settings_changes(*app.settings, app.events);
  app.language_settings = app::language_settings_in(*app.settings);
  app.languages = std::make_unique<app::LanguageService>(*app.language_settings);
  app::register_language_commands(app.commands, *app.languages);
  app::forward_language_changes(*app.languages, app.events);
  app.content = std::make_unique<content::ContentRuntime>(
      content::ContentRuntimeOptions{options.data_dir, content::embedded_asset_reader(), {},
                                     content::content_host_from_environment()});
  content::register_content_commands(app.commands, app.content->curriculum(),
                                     [&app] { return app.languages->selected().code; });
  app.accounts = app::start_accounts(options.data_dir, *app.settings, app.events, app.commands, "");
  app.content->start_offline_cache_warmup(app.accounts.cloud, app.events, [&app] {
    return app.accounts.accounts ? app.accounts.accounts->state() : Json(nullptr);
  });
  app::register_cloud_store_commands(app.commands, app.events, app.accounts.cloud, [&app] {
    auto uid = app.accounts.accounts ? app.accounts.accounts->signed_in_uid() : std::nullopt;
    return uid ? app::Caller::learner(*uid) : app::Caller::signed_out();
  });
  planning::register_plan_commands(app.commands, system_clock());
}

}  // namespace lomaru::host
