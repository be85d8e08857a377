#include "host/app.h"

#include "core/app/frame_module.h"
#include "core/base/log.h"
#include "core/content/content_download.h"
#include "core/content/content_module.h"
#include "core/learning/progress_module.h"
#include "core/motivation/points_module.h"
#include "core/planning/planning_module.h"
#include "core/store/cloud_store_module.h"
#include "core/store/document_store.h"
#include "core/tutor/conversation_module.h"

namespace lomaru::host {

namespace {

// The background workers of the program: a few, for loads and warm-ups.
constexpr size_t kWorkerThreads = 4;

void open_stores(App& app, const std::filesystem::path& data_dir) {
  if (data_dir.empty()) return;
  auto documents = store::DocumentStore::open(data_dir / "documents.sqlite3");
  if (documents)
    app.cloud = std::make_shared<store::CloudStore>(
        std::make_shared<store::LocalCloudBackend>(documents.value(), std::make_shared<store::AccessRules>()));
  else {
    log::error("The document store could not be opened: " + documents.error().message);
    app.store_error = documents.error();
  }
  auto blobs = store::BlobStore::open(data_dir / "blobs");
  if (blobs) {
    app.blobs = blobs.value();
    store::set_served_blob_store(app.blobs);
  } else {
    log::error("The blob store could not be opened: " + blobs.error().message);
  }
}

store::AccessRules* access_rules(App& app) {
  if (!app.cloud) return nullptr;
  auto* local = dynamic_cast<store::LocalCloudBackend*>(&app.cloud->backend());
  return local ? &local->rules() : nullptr;
}

}  // namespace

App::App() : tasks(std::make_unique<TaskRunner>(kWorkerThreads)), scheduler(std::make_unique<Scheduler>(system_clock())) {}

App::~App() {
  // Delayed work first, then the background work it may have posted.
  scheduler->stop();
  tasks->shutdown();
}

void install_app(App& app, const AppOptions& options, Window* window) {
  app.settings = app::SettingsStore::for_data_dir(options.data_dir);
  app.language_settings = app::language_settings_in(*app.settings);
  app.languages = std::make_unique<app::LanguageService>(*app.language_settings);
  app.content = std::make_unique<content::ContentRuntime>(content::ContentRuntimeOptions{
      options.data_dir, content::embedded_asset_reader(), {}, content::content_host_from_environment()});
  open_stores(app, options.data_dir);
  app.functions = std::make_shared<store::ServerFunctions>(*app.tasks);
  if (app.cloud)
    app.warmer = std::make_unique<store::OfflineCacheWarmer>(
        *app.scheduler, *app.tasks, [&app](const std::string& uid) {
          return store::warm_user_offline_cache(*app.cloud, uid, system_clock().now_ms(), app.modules.offline_reads(),
                                                *app.tasks);
        });

  accounts::AccountsModuleOptions accounts;
  accounts.data_dir = options.data_dir;
  accounts.settings = app.settings.get();
  accounts.events = &app.events;
  accounts.modules = &app.modules;
  accounts.cloud = app.cloud;
  accounts.blobs = app.blobs;
  accounts.store_error = app.store_error;
  accounts.functions = app.functions;
  accounts.tasks = app.tasks.get();
  accounts.scheduler = app.scheduler.get();
  accounts.on_learner = [warmer = app.warmer.get()](const std::optional<std::string>& uid) {
    if (warmer) warmer->set_account(uid);
  };
  auto accounts_module = std::make_shared<accounts::AccountsModule>(std::move(accounts));
  app.accounts = accounts_module.get();

  // Every module, once. The accounts come first so that account deletion
  // erases the profile itself last.
  store::AccessRules* rules = access_rules(app);
  auto add = [&](std::shared_ptr<store::Module> module) { app.modules.add(std::move(module), app.commands, rules); };
  add(accounts_module);
  add(std::make_shared<HostModule>(app.events, window, app.caption));
  add(std::make_shared<app::FrameModule>(*app.settings, *app.languages, app.events));
  add(std::make_shared<store::CloudStoreModule>(app.cloud, app.events));
  add(std::make_shared<content::ContentModule>(app.content->curriculum()));
  add(std::make_shared<planning::PlanningModule>(system_clock()));
  add(std::make_shared<motivation::PointsModule>());
  add(std::make_shared<learning::ProgressModule>(app.cloud));
  add(std::make_shared<tutor::ConversationModule>());

  app.commands.set_context_source([&app] {
    RequestContext context;
    context.uid = app.accounts->service().signed_in_uid().value_or("");
    context.language = app.languages->selected().code;
    return context;
  });
  app.scheduler->start();
  app.accounts->start();
}

}  // namespace lomaru::host
