// Every key of the local settings store, generated from data/settings_keys.json
// together with the core's copy, so the two cannot differ.
export { SettingsKeyFor, SettingsKeys, THEME_IDS, THEME_MODES, WindowKeys } from "@/app/generated/settingsKeys";
