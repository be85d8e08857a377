#include "core/accounts/accounts.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <filesystem>

#include "core/accounts/accounts_module.h"
#include "core/base/random.h"
#include "core/learning/progress_module.h"
#include "core/motivation/points_module.h"
#include "core/store/document_store.h"

namespace lomaru::accounts {
namespace {

namespace fs = std::filesystem;

// The local backend with faults and a gate that holds reads back.
class TestBackend final : public store::CloudBackend {
 public:
  explicit TestBackend(std::shared_ptr<store::LocalCloudBackend> inner) : inner_(std::move(inner)) {}

  std::optional<Error> read_fault;
  int reads = 0;

  void close_gate() {
    std::lock_guard lock(mutex_);
    gate_open_ = false;
  }
  void open_gate() {
    {
      std::lock_guard lock(mutex_);
      gate_open_ = true;
    }
    opened_.notify_all();
  }

  Result<store::DocumentSnapshot> get(const store::Caller& caller, const std::string& path, store::Source source) override {
    {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [&] { return gate_open_; });
      ++reads;
    }
    if (read_fault) return *read_fault;
    return inner_->get(caller, path, source);
  }
  Result<store::QuerySnapshot> query(const store::Caller& caller, const store::Query& query, store::Source source) override {
    return inner_->query(caller, query, source);
  }
  Result<Unit> commit(const store::Caller& caller, const store::WriteBatch& batch) override { return inner_->commit(caller, batch); }
  Result<Json> run_transaction(const store::Caller& caller, const store::TransactionFunction& function,
                               store::TransactionOptions options) override {
    return inner_->run_transaction(caller, function, options);
  }
  Result<store::Subscription> listen(const store::Caller& caller, const std::string& path, store::DocumentListener listener) override {
    // Snapshots, like reads, wait behind the gate.
    return inner_->listen(caller, path, [this, listener](const Result<store::DocumentSnapshot>& snapshot) {
      {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return gate_open_; });
      }
      listener(snapshot);
    });
  }
  Result<store::Subscription> listen(const store::Caller& caller, const store::Query& query, store::QueryListener listener) override {
    return inner_->listen(caller, query, std::move(listener));
  }

 private:
  std::shared_ptr<store::LocalCloudBackend> inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool gate_open_ = true;
};

// A module of the test's own: it owns a collection, a sub-collection of the
// learner's tree and a blob folder, and exports the collection. Nothing
// central knows of it.
class NotesModule final : public store::Module {
 public:
  std::string_view name() const override { return "notes"; }
  void register_commands(CommandRegistry&) override {}
  std::vector<store::OwnedCollection> collections() const override {
    using store::Audience;
    return {{"test_notes", store::OwnedBy::Field, "authorUid", {Audience::Owner, Audience::Owner}, "notes.mine"},
            {"noteDrafts", store::OwnedBy::UserTree, "", {}, ""}};
  }
  std::vector<std::string> blob_prefixes() const override { return {"note-pictures"}; }
};

const planning::OnboardingAnswers kAnswers{"living", "beginner", "none", "invested", "fluent", "9",
                                           "I live in Chiang Mai.", true};

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lomaru-accounts-" + random_hex(6));
    fs::create_directories(dir_);
    documents_ = store::DocumentStore::open(dir_ / "documents.sqlite3").value();
    rules_ = std::make_shared<store::AccessRules>();
    backend_ = std::make_shared<TestBackend>(std::make_shared<store::LocalCloudBackend>(documents_, rules_));
    cloud_ = std::make_shared<store::CloudStore>(backend_);
    blobs_ = store::BlobStore::open(dir_ / "blobs").value();
    settings_ = app::SettingsStore::for_data_dir(dir_);
    // The modules whose data accounts stand on: their declarations, not their services.
    CommandRegistry unused;
    modules_.add(std::make_shared<AccountsModule>(AccountsModuleOptions{{}, settings_.get()}), unused, rules_.get());
    modules_.add(std::make_shared<motivation::PointsModule>(), unused, rules_.get());
    modules_.add(progress_, unused, rules_.get());
    modules_.add(std::make_shared<NotesModule>(), unused, rules_.get());
    restart();
  }
  void TearDown() override {
    accounts_.reset();
    fs::remove_all(dir_);
  }

  // A new start of the program on the same data folder. With `background`,
  // profile loads run on a worker, as in the program.
  void restart(bool background = false) {
    accounts_.reset();
    tasks_ = background ? std::make_unique<TaskRunner>(1) : TaskRunner::inline_runner();
    AuthOptions auth;
    auth.data_dir = dir_;
    auth.clock = &clock_;
    auth.ops_limit = crypto_pwhash_OPSLIMIT_MIN;
    auth.mem_limit = crypto_pwhash_MEMLIMIT_MIN;
    auth_ = std::make_shared<AuthService>(std::move(auth));
    functions_ = std::make_shared<store::ServerFunctions>(*tasks_);
    ASSERT_TRUE(define_delete_user_account(*functions_, cloud_, blobs_, auth_, modules_).ok());
    AccountServiceOptions options;
    options.auth = auth_;
    options.profiles = std::make_shared<UserProfileService>(UserProfileServiceOptions{cloud_, blobs_, &clock_, nullptr});
    options.functions = functions_;
    options.modules = &modules_;
    options.settings = settings_.get();
    options.clock = &clock_;
    options.tasks = background ? tasks_.get() : nullptr;
    options.scheduler = scheduler_;
    options.events = &events_;
    options.on_learner = [this](const std::optional<std::string>& uid) { learner_ = uid; };
    accounts_ = std::make_unique<AccountService>(std::move(options));
    accounts_->start();
  }

  Json profile() const { return accounts_->state()["userProfile"]; }
  store::DocumentSnapshot document(const std::string& path) const { return documents_->get(path).value(); }
  // Lets the live follow of the stored profile deliver what was committed.
  void settle() { documents_->wait_for_listeners(); }

  std::string sign_up_with_profile(const std::string& email = "ana@example.com") {
    EXPECT_TRUE(accounts_->create_account(email, "secret1").ok());
    auto created = accounts_->complete_onboarding(kAnswers);
    EXPECT_TRUE(created.ok()) << created.error().message;
    EXPECT_TRUE(accounts_->update_user_profile(ProfileEdit{"Ana", "Silva"}).ok());
    settle();
    return accounts_->signed_in_uid().value();
  }

  fs::path dir_;
  ManualClock clock_{1770890400000};  // 2026-02-12T10:00:00Z, week 2026-07
  std::shared_ptr<store::DocumentStore> documents_;
  std::shared_ptr<store::AccessRules> rules_;
  std::shared_ptr<TestBackend> backend_;
  std::shared_ptr<store::CloudStore> cloud_;
  std::shared_ptr<store::BlobStore> blobs_;
  std::unique_ptr<app::SettingsStore> settings_;
  std::shared_ptr<learning::ProgressModule> progress_ = std::make_shared<learning::ProgressModule>(nullptr);
  store::Modules modules_;
  std::unique_ptr<TaskRunner> tasks_;
  Scheduler* scheduler_ = nullptr;
  std::shared_ptr<store::ServerFunctions> functions_;
  std::shared_ptr<AuthService> auth_;
  std::unique_ptr<AccountService> accounts_;
  EventHub events_;
  std::optional<std::string> learner_;
};

TEST_F(AccountsTest, NewAccountHasNoProfileUntilOnboardingCreatesBothDocuments) {
  ASSERT_TRUE(accounts_->create_account("ana@example.com", "secret1").ok());
  Json state = accounts_->state();
  EXPECT_FALSE(state["user"].is_null());
  EXPECT_TRUE(state["userProfile"].is_null());
  EXPECT_FALSE(state["loading"].get<bool>());
  EXPECT_FALSE(state["profileLoadError"].get<bool>());
  EXPECT_TRUE(state["authHint"].get<bool>());
  EXPECT_EQ(backend_->reads, 2);  // a missing document is read twice before concluding there is none
  EXPECT_TRUE(settings_->read_flag("lomaru-has-opened-app"));
  EXPECT_FALSE(learner_);

  const std::string uid = accounts_->signed_in_uid().value();
  auto created = accounts_->complete_onboarding(kAnswers);
  ASSERT_TRUE(created.ok()) << created.error().message;
  const Json stored = document("users/" + uid).data;
  // The modules' starting fields: the welcome grant and empty score maps.
  EXPECT_EQ(stored["totalPoints"], 10);
  EXPECT_EQ(stored["weeklyPoints"], (Json{{"2026-07", 10}}));
  EXPECT_EQ(stored["lastActivityDate"], "2026-02-12");
  EXPECT_EQ(stored["testScores"], Json::object());
  // The answers and the plan, built by the core in the same write.
  EXPECT_EQ(stored["speakingLevel"], "beginner");
  EXPECT_EQ(stored["readingLevel"], "beginner");  // "none" is stored as beginner
  EXPECT_EQ(stored["onboardingChoices"]["readingLevel"], "none");
  EXPECT_EQ(stored["learnerPersonalContext"], "I live in Chiang Mai.");
  EXPECT_EQ(stored["notificationPermissionStatus"], "prompt");
  EXPECT_EQ(stored["onboardingPlan"]["target"], "fluent");
  EXPECT_FALSE(stored["onboardingPlan"]["previewTasks"].empty());
  EXPECT_TRUE(stored["hasCompletedOnboardingV2"].get<bool>());
  EXPECT_EQ(stored["deviceInfo"]["appLanguage"], "en");
  const Json mirrored = document("public_profiles/" + uid).data;
  EXPECT_EQ(mirrored["weeklyPoints"], stored["weeklyPoints"]);
  EXPECT_EQ(mirrored["thaiLastName"], "");
  EXPECT_FALSE(mirrored.contains("email"));
  EXPECT_EQ(profile(), stored);
  EXPECT_EQ(accounts_->state()["profileView"]["weeklyPoints"], 10);
  EXPECT_EQ(learner_, uid);
}

TEST_F(AccountsTest, AMissingProfileIsReadAgainAfterTheSchedulersDelay) {
  ManualClock clock;
  Scheduler scheduler(clock);
  scheduler_ = &scheduler;
  restart();
  ASSERT_TRUE(accounts_->create_account("ana@example.com", "secret1").ok());
  EXPECT_TRUE(accounts_->state()["loading"].get<bool>());
  EXPECT_EQ(backend_->reads, 1);
  clock.advance(kProfileRetryDelayMs - 1);
  scheduler.run_due();
  EXPECT_EQ(backend_->reads, 1);
  clock.advance(1);
  scheduler.run_due();
  EXPECT_EQ(backend_->reads, 2);
  EXPECT_FALSE(accounts_->state()["loading"].get<bool>());
  EXPECT_TRUE(profile().is_null());
  accounts_.reset();
}

TEST_F(AccountsTest, OnboardingKeepsAnExistingProfileAndFillsOnlyItsGaps) {
  const std::string uid = sign_up_with_profile();
  ASSERT_TRUE(accounts_->update_user_profile(ProfileEdit{std::nullopt, std::nullopt, "อานา"}).ok());
  const Json before = document("users/" + uid).data;
  planning::OnboardingAnswers again = kAnswers;
  again.speaking_level = "expert";
  again.learning_goal = "survival";
  ASSERT_TRUE(accounts_->complete_onboarding(again).ok());
  const Json after = document("users/" + uid).data;
  for (const char* kept : {"firstName", "lastName", "thaiFirstName", "speakingLevel", "learningGoal", "onboardingPlan",
                           "totalPoints", "weeklyPoints"})
    EXPECT_EQ(after[kept], before[kept]) << kept;
  EXPECT_TRUE(after["hasCompletedOnboardingV2"].get<bool>());
}

TEST_F(AccountsTest, TheEditorsChangesMergeMirrorAndSkipEqualValues) {
  const std::string uid = sign_up_with_profile();
  const uint64_t user_version = document("users/" + uid).version;
  const uint64_t public_version = document("public_profiles/" + uid).version;

  ASSERT_TRUE(accounts_->update_user_profile(ProfileEdit{"Ana"}).ok());
  EXPECT_EQ(document("users/" + uid).version, user_version);  // nothing written

  ProfileEdit story;
  story.learner_personal_context = std::optional<std::string>("I teach English in Lampang.");
  ASSERT_TRUE(accounts_->update_user_profile(story).ok());
  EXPECT_EQ(document("users/" + uid).data["learnerPersonalContext"], "I teach English in Lampang.");
  EXPECT_EQ(document("public_profiles/" + uid).version, public_version);  // not a public field

  ASSERT_TRUE(accounts_->update_user_profile(ProfileEdit{"Bea"}).ok());
  EXPECT_EQ(document("public_profiles/" + uid).data["firstName"], "Bea");
  story.learner_personal_context = std::optional<std::string>();  // given as null: removed
  ASSERT_TRUE(accounts_->update_user_profile(story).ok());
  EXPECT_TRUE(document("users/" + uid).data["learnerPersonalContext"].is_null());
  settle();
  EXPECT_EQ(read_cached_profile(settings_->read_text(profile_cache_key(uid)), uid).profile, profile());
  EXPECT_EQ(profile(), document("users/" + uid).data);

  // Bad input changes nothing.
  const Json before = profile();
  const uint64_t version = document("users/" + uid).version;
  for (const ProfileEdit& bad : {ProfileEdit{std::string(200, 'x')}, ProfileEdit{std::nullopt, "A\x01"}}) {
    auto result = accounts_->update_user_profile(bad);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, "invalid-argument");
  }
  EXPECT_EQ(profile(), before);
  EXPECT_EQ(document("users/" + uid).version, version);
}

TEST_F(AccountsTest, AnotherModulesWriteReachesTheHeldProfileAndItsCache) {
  const std::string uid = sign_up_with_profile();
  ASSERT_TRUE(cloud_->update(store::Caller::learner(uid), "users/" + uid,
                             {{store::FieldPath::of({"reviewSchedule", "ก.ข. `x`"}), Json{{"streak", 2}}}}));
  ASSERT_TRUE(cloud_->update(store::Caller::learner(uid), "users/" + uid,
                             {{store::FieldPath::of({"reviewSchedule", "น้ำ"}), Json{{"streak", 1}}}}));
  settle();
  const Json schedule = {{"ก.ข. `x`", {{"streak", 2}}}, {"น้ำ", {{"streak", 1}}}};
  EXPECT_EQ(document("users/" + uid).data["reviewSchedule"], schedule);
  EXPECT_EQ(profile()["reviewSchedule"], schedule);
  EXPECT_EQ(read_cached_profile(settings_->read_text(profile_cache_key(uid)), uid).profile->at("reviewSchedule"), schedule);
}

TEST_F(AccountsTest, ASaveAnswersSuccessOnlyWhenItIsStoredWhateverAnotherClientDid) {
  const std::string uid = sign_up_with_profile();
  // A second client of the same account, whose held copy goes stale.
  AccountServiceOptions other;
  other.auth = auth_;
  other.profiles = std::make_shared<UserProfileService>(UserProfileServiceOptions{cloud_, blobs_, &clock_, nullptr});
  other.modules = &modules_;
  other.clock = &clock_;
  AccountService second(std::move(other));
  second.start();
  ASSERT_EQ(second.snapshot().user->uid, uid);
  ASSERT_TRUE(second.update_user_profile(ProfileEdit{"Bea"}).ok());
  // The first client still holds "Ana" when it saves "Ana": that is a change of the store.
  ASSERT_TRUE(accounts_->update_user_profile(ProfileEdit{"Ana"}).ok());
  EXPECT_EQ(document("users/" + uid).data["firstName"], "Ana");
  settle();
  EXPECT_EQ(profile()["firstName"], "Ana");
}

TEST_F(AccountsTest, ALoadThatBeganBeforeAWriteDoesNotPutTheOldProfileBack) {
  const std::string uid = sign_up_with_profile();
  backend_->close_gate();
  restart(/*background=*/true);  // the cached profile shows; the load waits behind the gate
  ASSERT_TRUE(accounts_->update_user_profile(ProfileEdit{"Bea"}).ok());
  backend_->open_gate();
  tasks_->shutdown();
  settle();
  EXPECT_EQ(profile()["firstName"], "Bea");
  EXPECT_EQ(document("users/" + uid).data["firstName"], "Bea");
}

TEST_F(AccountsTest, DocumentsThatCannotBeOpenedShowTheCachedCopyReadOnly) {
  const std::string uid = sign_up_with_profile();
  const Json cached = profile();
  accounts_.reset();
  AccountServiceOptions options;
  options.auth = auth_;
  options.settings = settings_.get();
  options.clock = &clock_;
  options.store_error = Error{"data-loss", "The document store file is damaged: file is not a database"};
  AccountService damaged(std::move(options));
  damaged.start();
  const AccountSnapshot state = damaged.snapshot();
  ASSERT_TRUE(state.user);
  ASSERT_TRUE(state.user_profile);
  EXPECT_EQ(state.user_profile->value, cached);  // never onboarding
  EXPECT_TRUE(state.profile_load_error);
  EXPECT_TRUE(state.data_unavailable);
  auto refused = damaged.update_user_profile(ProfileEdit{"Bea"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "failed-precondition");
  EXPECT_FALSE(damaged.complete_onboarding(kAnswers).ok());
}

TEST_F(AccountsTest, RestartShowsTheCachedProfileBeforeTheLoadFinishes) {
  const std::string uid = sign_up_with_profile();
  const Json cached = profile();
  backend_->close_gate();
  restart(/*background=*/true);
  Json state = accounts_->state();
  EXPECT_EQ(state["user"]["uid"], uid);
  EXPECT_EQ(state["userProfile"], cached);
  EXPECT_FALSE(state["loading"].get<bool>());
  backend_->open_gate();
  tasks_->shutdown();  // the load finishes
  accounts_.reset();
}

TEST_F(AccountsTest, CorruptOrForeignCacheIsIgnored) {
  const std::string uid = sign_up_with_profile();
  const Json stored = profile();
  for (const std::string& bad : {std::string("{not json"),
                                 profile_cache_record("other", {{"uid", "other"}, {"firstName", "Eve"}}, 0).dump()}) {
    settings_->write_text(profile_cache_key(uid), bad);
    backend_->close_gate();
    restart(/*background=*/true);
    EXPECT_TRUE(accounts_->state()["userProfile"].is_null());
    EXPECT_TRUE(accounts_->state()["loading"].get<bool>());
    backend_->open_gate();
    tasks_->shutdown();
    restart();
    settle();
    EXPECT_EQ(profile(), stored);
    EXPECT_EQ(read_cached_profile(settings_->read_text(profile_cache_key(uid)), uid).profile, stored);
  }
}

TEST_F(AccountsTest, OfflineStartUsesTheCacheOrSaysTheProfileIsNotAvailable) {
  const std::string uid = sign_up_with_profile();
  const Json stored = profile();
  backend_->read_fault = Error{"unavailable", "The server cannot be reached."};
  restart();
  EXPECT_EQ(profile(), stored);
  EXPECT_TRUE(accounts_->state()["profileLoadError"].get<bool>());

  settings_->remove(profile_cache_key(uid));
  restart();
  EXPECT_TRUE(profile().is_null());
  EXPECT_TRUE(accounts_->state()["profileLoadError"].get<bool>());

  backend_->read_fault.reset();
  ASSERT_TRUE(accounts_->reload_profile().ok());
  EXPECT_EQ(profile(), stored);
  EXPECT_FALSE(accounts_->state()["profileLoadError"].get<bool>());
}

TEST_F(AccountsTest, AvatarUploadChoiceAndRemoval) {
  const std::string uid = sign_up_with_profile();
  const Json before = profile();
  EXPECT_EQ(accounts_->upload_avatar("%PDF-1.7 not a picture", "cv.pdf", "application/pdf").error().code,
            "invalid-argument");
  EXPECT_EQ(accounts_->choose_avatar("/etc/passwd").error().code, "invalid-argument");
  EXPECT_EQ(profile(), before);

  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  auto uploaded = accounts_->upload_avatar(png, "me.PNG", "image/png");
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().message;
  const std::string url = profile()["customPhotoURL"];
  EXPECT_TRUE(url.starts_with("/api/blob/profile-photos/" + uid + "/avatar.png?v="));
  EXPECT_EQ(profile()["fallbackAvatar"], url);
  EXPECT_EQ(blobs_->read("profile-photos/" + uid + "/avatar.png").value(), png);
  EXPECT_EQ(document("public_profiles/" + uid).data["customPhotoURL"], url);

  ASSERT_TRUE(accounts_->choose_avatar("/images/avatars/avatar3.jpg").ok());
  EXPECT_EQ(accounts_->state()["profileView"]["avatarUrl"], "/images/avatars/avatar3.jpg?v=2026-09-10");
  ASSERT_TRUE(accounts_->remove_custom_avatar().ok());
  EXPECT_TRUE(profile()["customPhotoURL"].is_null());
  EXPECT_EQ(profile()["fallbackAvatar"], "/images/avatars/avatar3.jpg");  // was not the photo: stays
  EXPECT_FALSE(blobs_->read("profile-photos/" + uid + "/avatar.png").ok());
}

TEST_F(AccountsTest, ExportAsksEveryModule) {
  const std::string uid = sign_up_with_profile();
  ASSERT_TRUE(documents_->set("test_notes/n1", {{"authorUid", uid}, {"text", "น้ำ"}}).ok());
  ASSERT_TRUE(documents_->set("test_notes/n2", {{"authorUid", "someone-else"}, {"text", "ไฟ"}}).ok());
  settings_->write_text("lomaru-theme", "teal");
  auto exported = accounts_->export_data();
  ASSERT_TRUE(exported.ok()) << exported.error().message;
  EXPECT_EQ(exported.value().file_name, "lomaru-data-Ana-2026-02-12.json");
  const Json record = Json::parse(exported.value().text);
  EXPECT_EQ(record["exportVersion"], "1.1");
  // The test's own module exported its collection, found through it alone.
  EXPECT_EQ(record["notes"]["mine"], Json::array({Json{{"authorUid", uid}, {"text", "น้ำ"}, {"id", "n1"}}}));
  // Each module's profile fields in their sections; the format's sections stay.
  EXPECT_EQ(record["gamification"]["totalPoints"], 10);
  EXPECT_EQ(record["progress"]["testScores"], Json::object());
  EXPECT_TRUE(record["progress"]["starredWords"].is_null());
  EXPECT_EQ(record["profile"]["firstName"], "Ana");
  EXPECT_EQ(record["customVocabulary"], (Json{{"words", Json::array()}, {"lessons", Json::array()}}));
  EXPECT_EQ(record["preferences"]["lomaru-theme"], "teal");
}

TEST_F(AccountsTest, DeletingTheAccountAsksEveryModuleToEraseItsData) {
  const std::string uid = sign_up_with_profile();
  const std::string other = "other-learner";
  ASSERT_TRUE(documents_->set("test_notes/n1", {{"authorUid", uid}}).ok());
  ASSERT_TRUE(documents_->set("test_notes/n2", {{"authorUid", other}}).ok());
  ASSERT_TRUE(documents_->set("users/" + uid + "/noteDrafts/d1", {{"text", "ร่าง"}}).ok());
  ASSERT_TRUE(blobs_->put("note-pictures/" + uid + "/p1.png", "png").ok());
  ASSERT_TRUE(accounts_->upload_avatar("\xFF\xD8\xFFjpeg", "me.jpg", "image/jpeg").ok());

  auto deleted = accounts_->delete_account();
  ASSERT_TRUE(deleted.ok()) << deleted.error().message;
  const auto& targets = deleted.value().firestore_targets;
  for (const std::string& path : std::vector<std::string>{"users/" + uid, "public_profiles/" + uid, "test_notes/n1",
                                                           "users/" + uid + "/noteDrafts/d1"}) {
    EXPECT_NE(std::find(targets.begin(), targets.end(), path), targets.end()) << path;
    EXPECT_FALSE(document(path).exists) << path;
  }
  EXPECT_EQ(targets.back(), "users/" + uid);  // the profile itself goes last
  EXPECT_TRUE(document("test_notes/n2").exists);
  const auto& prefixes = deleted.value().storage_prefixes;
  EXPECT_EQ(std::set<std::string>(prefixes.begin(), prefixes.end()),
            (std::set<std::string>{"profile-photos/" + uid + "/", "note-pictures/" + uid + "/"}));
  EXPECT_FALSE(fs::exists(blobs_->file_of("profile-photos/" + uid)));
  EXPECT_FALSE(fs::exists(blobs_->file_of("note-pictures/" + uid)));

  const Json state = accounts_->state();
  EXPECT_TRUE(state["user"].is_null());
  EXPECT_TRUE(state["userProfile"].is_null());
  EXPECT_FALSE(settings_->read_text(profile_cache_key(uid)).has_value());
  EXPECT_EQ(accounts_->sign_in("ana@example.com", "secret1").error().code, "auth/user-not-found");
  restart();
  EXPECT_TRUE(accounts_->state()["user"].is_null());
}

TEST(DeleteAccountErrors, Classification) {
  EXPECT_EQ(classify_delete_account_error({"functions/failed-precondition", ""}).code, "requires-recent-login");
  EXPECT_EQ(classify_delete_account_error({"functions/failed-precondition", ""}).message,
            "For security, please sign out and sign back in before deleting your account.");
  EXPECT_EQ(classify_delete_account_error({"partial-account-deletion", "Half done."}).message, "Half done.");
  EXPECT_EQ(classify_delete_account_error({"internal", ""}).code, "unknown");
}

}  // namespace
}  // namespace lomaru::accounts
