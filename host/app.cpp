#include "host/app.h"

#include "core/app/settings_commands.h"

namespace lomaru::host {

void install_app(App& app, const AppOptions& options, Window* window) {
  register_host_commands(app.commands, app.events, window, app.caption);
  app.settings = app::SettingsStore::for_data_dir(options.data_dir);
  app::register_settings_commands(app.commands, *app.settings);
  app::forward_settings_changes(*app.settings, app.events);
}

}  // namespace lomaru::host
