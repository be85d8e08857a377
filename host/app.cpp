#include "host/app.h"

namespace lomaru::host {

void install_app(App& app, const AppOptions&, Window* window) {
  register_host_commands(app.commands, app.events, window, app.caption);
}

}  // namespace lomaru::host
