#include "core/app/accounts.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <condition_variable>
#include <filesystem>

#include "core/app/document_store.h"
#include "core/base/random.h"

namespace lomaru::app {
namespace {

namespace fs = std::filesystem;

// The local backend with faults and a gate that holds reads back.
class TestBackend final : public CloudBackend {
 public:
  explicit TestBackend(std::shared_ptr<LocalCloudBackend> inner) : inner_(std::move(inner)) {}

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

  Result<DocumentSnapshot> get(const Caller& caller, const std::string& path, Source source) override {
    {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [&] { return gate_open_; });
      ++reads;
    }
    if (read_fault) return *read_fault;
    return inner_->get(caller, path, source);
  }
  Result<QuerySnapshot> query(const Caller& caller, const Query& query, Source source) override {
    return inner_->query(caller, query, source);
  }
  Result<Unit> commit(const Caller& caller, const WriteBatch& batch) override { return inner_->commit(caller, batch); }
  Result<Json> run_transaction(const Caller& caller, const TransactionFunction& function,
                               TransactionOptions options) override {
    return inner_->run_transaction(caller, function, options);
  }
  Result<Subscription> listen(const Caller& caller, const std::string& path, DocumentListener listener) override {
    return inner_->listen(caller, path, std::move(listener));
  }
  Result<Subscription> listen(const Caller& caller, const Query& query, QueryListener listener) override {
    return inner_->listen(caller, query, std::move(listener));
  }

 private:
  std::shared_ptr<LocalCloudBackend> inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool gate_open_ = true;
};

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lomaru-accounts-" + random_hex(6));
    fs::create_directories(dir_);
    documents_ = DocumentStore::open(dir_ / "documents.sqlite3").value();
    backend_ = std::make_shared<TestBackend>(
        std::make_shared<LocalCloudBackend>(documents_, std::make_shared<AccessRules>()));
    cloud_ = std::make_shared<CloudStore>(backend_);
    blobs_ = BlobStore::open(dir_ / "blobs").value();
    functions_ = std::make_shared<ServerFunctions>();
    settings_ = SettingsStore::for_data_dir(dir_);
    restart();
    ASSERT_TRUE(define_delete_user_account(*functions_, cloud_, blobs_, auth_).ok());
  }
  void TearDown() override {
    accounts_.reset();
    fs::remove_all(dir_);
  }

  // A new start of the program on the same data folder.
  void restart(bool background = false) {
    accounts_.reset();
    AuthOptions auth;
    auth.data_dir = dir_;
    auth.clock = &clock_;
    auth.ops_limit = crypto_pwhash_OPSLIMIT_MIN;
    auth.mem_limit = crypto_pwhash_MEMLIMIT_MIN;
    auth_ = std::make_shared<AuthService>(std::move(auth));
    auto profiles = std::make_shared<UserProfileService>(
        UserProfileServiceOptions{cloud_, blobs_, &clock_, [this](std::chrono::milliseconds d) { sleeps_.push_back(d); }});
    AccountServiceOptions options;
    options.auth = auth_;
    options.profiles = profiles;
    options.functions = functions_;
    options.settings = settings_.get();
    options.clock = &clock_;
    options.sleep = [this](std::chrono::milliseconds d) { sleeps_.push_back(d); };
    options.emit = [this](const std::string& name, const Json& payload) {
      std::lock_guard lock(events_mutex_);
      events_.push_back({name, payload});
    };
    options.load_in_background = background;
    accounts_ = std::make_unique<AccountService>(std::move(options));
    if (functions_ && functions_->has("deleteUserAccount")) {
      functions_ = std::make_shared<ServerFunctions>();
      ASSERT_TRUE(define_delete_user_account(*functions_, cloud_, blobs_, auth_).ok());
    }
    accounts_->start();
  }

  Json profile() const { return accounts_->state()["userProfile"]; }
  DocumentSnapshot document(const std::string& path) const { return documents_->get(path).value(); }

  std::string sign_up_with_profile(const std::string& email = "ana@example.com") {
    EXPECT_TRUE(accounts_->create_account(email, "secret1").ok());
    auto created = accounts_->create_onboarding_user_profile(
        {{"firstName", "Ana"}, {"lastName", "Silva"}, {"hasCompletedOnboardingV2", true}});
    EXPECT_TRUE(created.ok()) << created.error().message;
    return accounts_->signed_in_uid().value();
  }

  fs::path dir_;
  ManualClock clock_{1770890400000};  // 2026-02-12T10:00:00Z, week 2026-07
  std::shared_ptr<DocumentStore> documents_;
  std::shared_ptr<TestBackend> backend_;
  std::shared_ptr<CloudStore> cloud_;
  std::shared_ptr<BlobStore> blobs_;
  std::shared_ptr<ServerFunctions> functions_;
  std::unique_ptr<SettingsStore> settings_;
  std::shared_ptr<AuthService> auth_;
  std::unique_ptr<AccountService> accounts_;
  std::vector<std::chrono::milliseconds> sleeps_;
  std::mutex events_mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

TEST_F(AccountsTest, NewAccountHasNoProfileUntilOnboardingCreatesBothDocuments) {
  ASSERT_TRUE(accounts_->create_account("ana@example.com", "secret1").ok());
  Json state = accounts_->state();
  EXPECT_FALSE(state["user"].is_null());
  EXPECT_TRUE(state["userProfile"].is_null());
  EXPECT_FALSE(state["loading"].get<bool>());
  EXPECT_FALSE(state["profileLoadError"].get<bool>());
  EXPECT_TRUE(state["authHint"].get<bool>());
  // A missing document is read twice, 350 ms apart, before concluding there is none.
  EXPECT_EQ(sleeps_, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(350)});
  EXPECT_TRUE(settings_->read_flag("lomaru-has-opened-app"));

  const std::string uid = accounts_->signed_in_uid().value();
  auto created = accounts_->create_onboarding_user_profile({{"thaiFirstName", " อานา "}, {"hasCompletedOnboardingV2", true}});
  ASSERT_TRUE(created.ok()) << created.error().message;
  const Json stored = document("users/" + uid).data;
  EXPECT_EQ(stored["totalPoints"], 10);
  EXPECT_EQ(stored["weeklyPoints"], (Json{{"2026-07", 10}}));
  EXPECT_EQ(stored["lastActivityDate"], "2026-02-12");
  EXPECT_EQ(stored["deviceInfo"]["appLanguage"], "en");
  const Json mirrored = document("public_profiles/" + uid).data;
  EXPECT_EQ(mirrored["weeklyPoints"], stored["weeklyPoints"]);
  EXPECT_EQ(mirrored["thaiFirstName"], "อานา");
  EXPECT_EQ(mirrored["thaiLastName"], "");
  EXPECT_FALSE(mirrored.contains("email"));
  EXPECT_EQ(profile(), stored);
  EXPECT_EQ(accounts_->state()["profileView"]["weeklyPoints"], 10);
}

TEST_F(AccountsTest, UpdatesMergeMirrorAndSkipEqualValues) {
  const std::string uid = sign_up_with_profile();
  const uint64_t user_version = document("users/" + uid).version;
  const uint64_t public_version = document("public_profiles/" + uid).version;

  ASSERT_TRUE(accounts_->update_user_profile({{"firstName", "Ana"}, {"testScores", Json::object()}}).ok());
  EXPECT_EQ(document("users/" + uid).version, user_version);  // nothing written

  ASSERT_TRUE(accounts_->update_user_profile({{"testScores", {{"1.0", 80}}}}).ok());
  EXPECT_EQ(document("users/" + uid).data["testScores"], (Json{{"1.0", 80}}));
  EXPECT_EQ(document("public_profiles/" + uid).version, public_version);  // not a public field

  ASSERT_TRUE(accounts_->update_user_profile({{"testScores", {{"1.1", 90}}}, {"firstName", "Bea"}}).ok());
  EXPECT_EQ(profile()["testScores"], (Json{{"1.0", 80}, {"1.1", 90}}));           // merged in memory
  EXPECT_EQ(document("users/" + uid).data["testScores"], (Json{{"1.1", 90}}));    // the map is stored whole
  EXPECT_EQ(document("public_profiles/" + uid).data["firstName"], "Bea");
  EXPECT_EQ(read_cached_profile(settings_->read_text(profile_cache_key(uid)), uid).profile, profile());

  // Bad input changes nothing.
  const Json before = profile();
  const uint64_t version = document("users/" + uid).version;
  for (const Json& bad : {Json{{"firstName", std::string(200, 'x')}}, Json{{"lastName", "A\x01"}},
                          Json{{"uid", "someone"}}}) {
    auto result = accounts_->update_user_profile(bad);
    ASSERT_FALSE(result.ok()) << bad.dump();
    EXPECT_EQ(result.error().code, "invalid-argument");
  }
  EXPECT_EQ(profile(), before);
  EXPECT_EQ(document("users/" + uid).version, version);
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
  accounts_.reset();  // waits for the load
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
    restart();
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

TEST_F(AccountsTest, ReviewResultKeepsAThaiWordWithDotsAsOneKey) {
  const std::string uid = sign_up_with_profile();
  ASSERT_TRUE(accounts_->save_flashcard_review_result({{"word", "ก.ข. `x`"}, {"lessonId", "1.0"}, {"streak", 2}, {"dueAt", 5}}).ok());
  const Json entry = {{"lessonId", "1.0"}, {"streak", 2}, {"dueAt", 5}};
  EXPECT_EQ(document("users/" + uid).data["reviewSchedule"]["ก.ข. `x`"], entry);
  EXPECT_EQ(profile()["reviewSchedule"]["ก.ข. `x`"], entry);
  // Without a lesson id nothing happens.
  const uint64_t version = document("users/" + uid).version;
  ASSERT_TRUE(accounts_->save_flashcard_review_result({{"word", "น้ำ"}, {"lessonId", ""}}).ok());
  EXPECT_EQ(document("users/" + uid).version, version);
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

TEST_F(AccountsTest, ExportCarriesTheProfileAndTheLearnersDocuments) {
  const std::string uid = sign_up_with_profile();
  ASSERT_TRUE(documents_->set("custom_words/w1", {{"uid", uid}, {"thai", "น้ำ"}}).ok());
  ASSERT_TRUE(documents_->set("custom_words/w2", {{"uid", "someone-else"}, {"thai", "ไฟ"}}).ok());
  settings_->write_text("lomaru-theme", "teal");
  auto exported = accounts_->export_data();
  ASSERT_TRUE(exported.ok()) << exported.error().message;
  EXPECT_EQ(exported.value()["fileName"], "lomaru-data-Ana-2026-02-12.json");
  const Json record = Json::parse(exported.value()["text"].get<std::string>());
  EXPECT_EQ(record["exportVersion"], "1.1");
  EXPECT_EQ(record["customVocabulary"]["words"], Json::array({Json{{"uid", uid}, {"thai", "น้ำ"}, {"id", "w1"}}}));
  EXPECT_EQ(record["preferences"]["lomaru-theme"], "teal");
}

TEST_F(AccountsTest, DeletingTheAccountRemovesEveryDocumentAndObject) {
  const std::string uid = sign_up_with_profile();
  const std::string other = "other-learner";
  ASSERT_TRUE(documents_->set("custom_words/w1", {{"uid", uid}}).ok());
  ASSERT_TRUE(documents_->set("custom_words/w2", {{"uid", other}}).ok());
  ASSERT_TRUE(documents_->set("culture_view_sessions/s1", {{"userId", uid}}).ok());
  ASSERT_TRUE(documents_->set("users/" + uid + "/toolProgress/writing", {{"count", 3}}).ok());
  ASSERT_TRUE(accounts_->upload_avatar("\xFF\xD8\xFFjpeg", "me.jpg", "image/jpeg").ok());

  auto deleted = accounts_->delete_account();
  ASSERT_TRUE(deleted.ok()) << deleted.error().message;
  const Json targets = deleted.value()["firestoreTargets"];
  for (const std::string& path : std::vector<std::string>{"users/" + uid, "public_profiles/" + uid, "custom_words/w1",
                                 "culture_view_sessions/s1", "users/" + uid + "/toolProgress/writing"}) {
    EXPECT_NE(std::find(targets.begin(), targets.end(), Json(path)), targets.end()) << path;
    EXPECT_FALSE(document(path).exists) << path;
  }
  EXPECT_TRUE(document("custom_words/w2").exists);
  EXPECT_EQ(deleted.value()["storagePrefixes"], Json::array({"profile-photos/" + uid + "/"}));
  EXPECT_FALSE(fs::exists(blobs_->file_of("profile-photos/" + uid)));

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
}  // namespace lomaru::app
