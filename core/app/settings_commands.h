#pragma once
#include "core/app/settings_store.h"
#include "core/base/command_registry.h"
#include "core/base/event_hub.h"

namespace lomaru::app {

// The page's access to the local settings store: settings.snapshot,
// settings.readText, settings.writeText, settings.remove, settings.readRecord,
// settings.writeRecord, settings.readFlag, settings.setFlag, settings.clearFlag
// and settings.isDeveloperAccount.
void register_settings_commands(CommandRegistry& registry, SettingsStore& store);

// Sends every change to the pages as the event "settings-changed"
// {key, value (text or null), scope ("local" or "window")}, so their mirrors
// follow changes made by the core or by another page.
void forward_settings_changes(SettingsStore& store, EventHub& events);

}  // namespace lomaru::app
