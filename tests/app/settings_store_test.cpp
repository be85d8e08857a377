#include "core/app/settings_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "core/app/developer_settings.h"
#include "core/app/settings_boot.h"
#include "core/app/frame_module.h"
#include "core/app/languages.h"
#include "core/app/settings_keys.h"

using namespace lomaru;
using namespace lomaru::app;

namespace {

// A tier that can be told to refuse: everything, or only writes after the
// probe (as a disk that fills up during the run).
class FlakyBackend final : public SettingsBackend {
 public:
  enum class Mode { Works, RefusesEverything, RefusesAfterProbe };
  explicit FlakyBackend(Mode mode) : mode_(mode) {}

  Result<std::optional<std::string>> read(const std::string& key) override {
    if (mode_ == Mode::RefusesEverything) return Error{"unavailable", "refused"};
    return inner_.read(key);
  }
  Status write(const std::string& key, const std::string& value) override {
    if (mode_ == Mode::RefusesEverything) return Error{"unavailable", "refused"};
    if (mode_ == Mode::RefusesAfterProbe && key != kStorageProbeKey && refusing_) return Error{"full", "disk full"};
    return inner_.write(key, value);
  }
  Status remove(const std::string& key) override {
    if (mode_ == Mode::RefusesEverything) return Error{"unavailable", "refused"};
    if (mode_ == Mode::RefusesAfterProbe && key != kStorageProbeKey && refusing_) return Error{"full", "disk full"};
    return inner_.remove(key);
  }
  Result<std::map<std::string, std::string>> entries() override {
    if (mode_ == Mode::RefusesEverything) return Error{"unavailable", "refused"};
    return inner_.entries();
  }
  void start_refusing() { refusing_ = true; }

 private:
  Mode mode_;
  bool refusing_ = false;
  MemorySettingsBackend inner_;
};

std::unique_ptr<SettingsStore> store_with(FlakyBackend::Mode persistent, FlakyBackend::Mode window) {
  return std::make_unique<SettingsStore>(std::make_unique<FlakyBackend>(persistent),
                                         std::make_unique<FlakyBackend>(window));
}

std::unique_ptr<SettingsStore> working_store() {
  return store_with(FlakyBackend::Mode::Works, FlakyBackend::Mode::Works);
}

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("lomaru-settings-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

TEST(SettingsStore, WritesFallBackTierByTierAndReportWhetherTheyPersist) {
  using Mode = FlakyBackend::Mode;
  struct Case {
    Mode persistent, window;
    bool persisted, persistent_usable;
  };
  const Case cases[] = {
      {Mode::Works, Mode::Works, true, true},
      {Mode::RefusesEverything, Mode::Works, true, false},  // window store: still persisted
      {Mode::RefusesEverything, Mode::RefusesEverything, false, false},  // memory only
  };
  for (const auto& c : cases) {
    auto store = store_with(c.persistent, c.window);
    const auto written = store->write_text(settings_keys::kThemeMode, "light");
    EXPECT_EQ(written.persisted, c.persisted);
    EXPECT_EQ(store->read_text(settings_keys::kThemeMode), "light");
    EXPECT_EQ(theme_mode_setting(*store), "light");
    EXPECT_EQ(store->persistent_usable(), c.persistent_usable);
    EXPECT_EQ(store->snapshot().local.at(settings_keys::kThemeMode), "light");
    store->remove(settings_keys::kThemeMode);
    EXPECT_EQ(store->read_text(settings_keys::kThemeMode), std::nullopt);
  }
}

TEST(SettingsStore, WithoutADataFolderNothingPersists) {
  auto store = SettingsStore::for_data_dir({});
  // The window store still takes it: it lasts as long as the window.
  EXPECT_TRUE(store->write_text("lomaru-theme", "teal").persisted);
  EXPECT_FALSE(store->persistent_usable());
}

TEST(SettingsStore, AFailedWriteNeverLeavesAnOlderPersistentValueInCharge) {
  auto persistent = std::make_unique<FlakyBackend>(FlakyBackend::Mode::RefusesAfterProbe);
  FlakyBackend* disk = persistent.get();
  SettingsStore store(std::move(persistent), std::make_unique<MemorySettingsBackend>());
  ASSERT_TRUE(store.write_text(settings_keys::kThemeMode, "dark").persisted);
  disk->start_refusing();  // the disk fills up: writes and removes now fail
  EXPECT_TRUE(store.write_text(settings_keys::kThemeMode, "light").persisted);  // window store
  EXPECT_EQ(store.read_text(settings_keys::kThemeMode), "light");
  EXPECT_EQ(store.snapshot().local.at(settings_keys::kThemeMode), "light");
}

TEST(SettingsStore, ValuesSurviveARestartOnTheSameDataFolder) {
  TempDir dir;
  {
    auto store = SettingsStore::for_data_dir(dir.path());
    EXPECT_TRUE(store->write_text(settings_keys::kThemeMode, "light").persisted);
    EXPECT_TRUE(store->set_flag(settings_keys::kHasOpenedApp).persisted);
    store->write_window_text(settings_keys::kChunkLoadReload, "123");
    EXPECT_TRUE(store->persistent_usable());
  }
  auto store = SettingsStore::for_data_dir(dir.path());
  EXPECT_EQ(store->read_text(settings_keys::kThemeMode), "light");
  EXPECT_TRUE(store->read_flag(settings_keys::kHasOpenedApp));
  EXPECT_EQ(store->read_window_text(settings_keys::kChunkLoadReload), std::nullopt);  // the window closed
  EXPECT_FALSE(store->snapshot().local.contains(kStorageProbeKey));
}

TEST(SettingsStore, AnUnwritableDataFolderFallsBackToTheWindowStore) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "settings.sqlite3");  // a folder where the file should be
  auto store = SettingsStore::for_data_dir(dir.path());
  EXPECT_TRUE(store->write_text(settings_keys::kTheme, "blue").persisted);
  EXPECT_FALSE(store->persistent_usable());
  EXPECT_EQ(store->read_text(settings_keys::kTheme), "blue");
}

TEST(SettingsStore, FlagsAreTrueOnlyForTheTextTrue) {
  auto store = working_store();
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"true", true}, {"false", false}, {std::nullopt, false}, {"TRUE", false}, {"1", false}, {"", false}};
  for (const auto& [text, expected] : cases) {
    if (text)
      (void)store->write_text(settings_keys::kAuthHint, *text);
    else
      store->remove(settings_keys::kAuthHint);
    EXPECT_EQ(store->read_flag(settings_keys::kAuthHint), expected) << text.value_or("(none)");
  }
  EXPECT_TRUE(store->set_flag(settings_keys::kAuthHint).persisted);
  EXPECT_EQ(store->read_text(settings_keys::kAuthHint), "true");
  store->clear_flag(settings_keys::kAuthHint);
  EXPECT_EQ(store->read_text(settings_keys::kAuthHint), std::nullopt);
}

TEST(SettingsStore, RecordsReadAsNoneWhenUnparsable) {
  auto store = working_store();
  (void)store->write_text(settings_keys::kOnboarding, "{not json");
  EXPECT_EQ(store->read_record(settings_keys::kOnboarding), std::nullopt);
  (void)store->write_record(settings_keys::kOnboarding, Json{{"stepId", "reason"}, {"data", Json::object()}});
  EXPECT_EQ((*store->read_record(settings_keys::kOnboarding))["stepId"], "reason");
  (void)store->write_record(settings_keys::kOnboarding, Json("\xff\xfe"));  // cannot be JSON text
  EXPECT_EQ(store->read_text(settings_keys::kOnboarding), "{}");
}

TEST(SettingsStore, InvalidValuesCountAsAbsent) {
  struct Case {
    const char* key;
    std::optional<std::string> stored;
    std::string (*read)(SettingsStore&);
    std::string expected;
  };
  const Case cases[] = {
      {settings_keys::kThemeMode, "blue", theme_mode_setting, "dark"},
      {settings_keys::kThemeMode, std::nullopt, theme_mode_setting, "dark"},
      {settings_keys::kThemeMode, "light", theme_mode_setting, "light"},
      {settings_keys::kThemeMode, "system", theme_mode_setting, "system"},
      {settings_keys::kThemeMode, "Light", theme_mode_setting, "dark"},
      {settings_keys::kTheme, "pink", theme_setting, "orange"},
      {settings_keys::kTheme, std::nullopt, theme_setting, "orange"},
      {settings_keys::kTheme, "teal", theme_setting, "teal"},
      {settings_keys::kLanguageCode, "xx", language_setting, "en"},
      {settings_keys::kLanguageCode, "pt-BR", language_setting, "pt-BR"},
  };
  for (const auto& c : cases) {
    auto store = working_store();
    if (c.stored) (void)store->write_text(c.key, *c.stored);
    EXPECT_EQ(c.read(*store), c.expected) << c.key << " = " << c.stored.value_or("(none)");
  }
}

TEST(SettingsStore, LanguageComesFromTheFirstValidSource) {
  struct Case {
    std::optional<std::string> code, landing, preference;
    std::string expected;
  };
  const Case cases[] = {
      {"xx", "fr", std::nullopt, "fr"},
      {std::nullopt, std::nullopt, R"({"code":"de-DE"})", "de-DE"},
      {std::nullopt, std::nullopt, R"({"code":)", "en"},
      {std::nullopt, "zz", R"({"code":"ja-JP"})", "ja-JP"},
      {"ko-KR", "fr", R"({"code":"de-DE"})", "ko-KR"},
  };
  for (const auto& c : cases) {
    auto store = working_store();
    if (c.code) (void)store->write_text(settings_keys::kLanguageCode, *c.code);
    if (c.landing) (void)store->write_text(settings_keys::kLandingLanguage, *c.landing);
    if (c.preference) (void)store->write_text(settings_keys::kLanguagePreference, *c.preference);
    EXPECT_EQ(language_setting(*store), c.expected);
  }
}

TEST(SettingsStore, BootScriptCarriesTheFirstPaintSettingsAndCannotCloseItsElement) {
  auto store = working_store();
  (void)store->write_text(settings_keys::kThemeMode, "light");
  (void)store->write_text(settings_keys::kModernFont, "true");
  (void)store->set_flag(settings_keys::kHasOpenedApp);
  (void)store->write_text(settings_keys::kUserProfilePrefix + std::string("u1"), R"({"email":"a@b.c"})");
  const std::string script = boot_script_text(read_boot_settings(*store));
  EXPECT_EQ(script,
            R"(window.__LOMARU_BOOT__={"authHint":false,"hasOpenedApp":true,"languageCode":"en",)"
            R"("modernFont":true,"theme":"orange","themeMode":"light"};)");
  BootSettings hostile;
  hostile.theme = "</script><script>alert(1)</script>";
  EXPECT_EQ(boot_script_text(hostile).find("</"), std::string::npos);
}

TEST(SettingsStore, ChangesAreReportedInOrderWithTheValueNowInForce) {
  auto store = working_store();
  std::vector<std::string> seen;
  store->on_change([&seen](const SettingsChange& change) {
    seen.push_back(change.key + "=" + change.value.value_or("(none)") +
                   (change.scope == SettingsScope::Window ? " window" : ""));
  });
  (void)store->write_text("lomaru-theme", "red");
  (void)store->set_flag(settings_keys::kAuthHint);
  store->clear_flag(settings_keys::kAuthHint);
  store->write_window_text(settings_keys::kPointsEarnedToday, "true");
  EXPECT_EQ(seen, (std::vector<std::string>{"lomaru-theme=red", "lomaru-auth-hint=true", "lomaru-auth-hint=(none)",
                                            "lomaru-points-earned-today=true window"}));
}

TEST(SettingsStore, TheWindowStoreRefusesPastItsQuota) {
  SettingsStore store(nullptr, std::make_unique<MemorySettingsBackend>(64));
  EXPECT_TRUE(store.write_window_text("a", std::string(40, 'x')));
  EXPECT_FALSE(store.write_window_text("b", std::string(40, 'x')));
  EXPECT_TRUE(store.write_window_text("a", std::string(50, 'y')));  // replacing frees the old size
  // A local write that the window store cannot take lives in memory only.
  EXPECT_FALSE(store.write_text("lomaru-theme", std::string(100, 'z')).persisted);
  EXPECT_EQ(store.read_text("lomaru-theme"), std::string(100, 'z'));
}

TEST(SettingsStore, ConcurrentWritersEachKeepTheirLastValue) {
  TempDir dir;
  auto store = SettingsStore::for_data_dir(dir.path());
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i)
    writers.emplace_back([&store, i] {
      for (int n = 0; n < 25; ++n) (void)store->write_text("k" + std::to_string(i), std::to_string(n));
    });
  for (auto& t : writers) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(store->read_text("k" + std::to_string(i)), "24");
}

TEST(DeveloperSettings, TheBuiltInListAppliesUnlessTheSettingHoldsAList) {
  auto store = working_store();
  EXPECT_TRUE(is_developer_email(*store, "Dev@Lomaru.app "));
  EXPECT_FALSE(is_developer_email(*store, "learner@example.com"));
  EXPECT_FALSE(is_developer_email(*store, ""));
  (void)store->write_text(settings_keys::kDeveloperEmails, R"(["Ops@Example.com"])");
  EXPECT_TRUE(is_developer_email(*store, "ops@example.com"));
  EXPECT_FALSE(is_developer_email(*store, "dev@lomaru.app"));
  (void)store->write_text(settings_keys::kDeveloperEmails, R"({"emails":1})");
  EXPECT_TRUE(is_developer_email(*store, "dev@lomaru.app"));
}

TEST(SettingsCommands, ThePageReadsAndWritesButCannotGrantDeveloperTools) {
  CommandRegistry registry;
  auto store = working_store();
  auto language_settings = language_settings_in(*store);
  LanguageService languages(*language_settings);
  EventHub events;
  FrameModule(*store, languages, events).register_commands(registry);
  EXPECT_EQ(registry.invoke("settings.writeText", {{"key", "lomaru-theme"}, {"value", "blue"}}).value(),
            (Json{{"persisted", true}}));
  EXPECT_EQ(registry.invoke("settings.readText", {{"key", "lomaru-theme"}}).value(), "blue");
  EXPECT_EQ(registry.invoke("settings.writeText", {{"key", "chunk-load-reload"}, {"value", "5"}, {"scope", "window"}})
                .value(),
            (Json{{"persisted", true}}));
  EXPECT_EQ(registry.invoke("settings.readText", {{"key", "chunk-load-reload"}, {"scope", "window"}}).value(), "5");
  auto snapshot = registry.invoke("settings.snapshot", Json::object()).value();
  EXPECT_EQ(snapshot["local"]["lomaru-theme"], "blue");
  EXPECT_EQ(snapshot["window"]["chunk-load-reload"], "5");
  EXPECT_EQ(registry.invoke("settings.readRecord", {{"key", "missing"}}).value(), nullptr);

  auto refused = registry.invoke("settings.writeText", {{"key", "lomaru-developer-emails"}, {"value", "[\"me@x.y\"]"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "permission-denied");
  EXPECT_FALSE(registry.invoke("settings.isDeveloperAccount", {{"email", "me@x.y"}}).value().get<bool>());
  EXPECT_TRUE(registry.invoke("settings.isDeveloperAccount", {{"email", "DEV@lomaru.app"}}).value().get<bool>());
  EXPECT_FALSE(registry.invoke("settings.writeText", {{"key", ""}, {"value", "x"}}).ok());
}
