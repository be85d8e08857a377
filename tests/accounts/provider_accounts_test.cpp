// Google and Apple sign-in as accounts see it: which account a verified
// identity reaches, and what auth.state offers.
#include <gtest/gtest.h>
#include <sodium.h>

#include "core/accounts/accounts.h"
#include "tests/accounts/provider_testing.h"

namespace lomaru::accounts {
namespace {

using testing_provider::KeyPair;
using testing_provider::KeyServer;
using testing_provider::sign_token;

constexpr int64_t kNow = 1770890400000;  // 2026-02-12T10:00:00Z

std::unique_ptr<AuthService> memory_accounts(Clock* clock) {
  AuthOptions options;
  options.clock = clock;
  options.ops_limit = crypto_pwhash_OPSLIMIT_MIN;
  options.mem_limit = crypto_pwhash_MEMLIMIT_MIN;
  return std::make_unique<AuthService>(std::move(options));
}

ProviderIdentity identity(const char* provider, const char* subject, const char* email, bool verified) {
  ProviderIdentity id;
  id.provider = provider;
  id.subject = subject;
  id.email = email;
  id.email_verified = verified;
  id.display_name = "Ana Maria Silva";
  return id;
}

TEST(ProviderAccounts, IdentitiesMapToAccounts) {
  ManualClock clock(kNow);
  auto auth = memory_accounts(&clock);

  // New: an account with the token's address and name, the provider linked.
  auto created = auth->sign_in_with_provider(identity("google.com", "g-1", "Ana@Example.com", true));
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_EQ(created.value().email, "Ana@Example.com");
  EXPECT_EQ(created.value().display_name, "Ana Maria Silva");
  EXPECT_EQ(created.value().providers, std::vector<std::string>{"google.com"});
  EXPECT_EQ(auth->current_user()->uid, created.value().uid);
  auth->sign_out();

  // Returning: the same provider account reaches the same account, whatever its address says now.
  auto returning = auth->sign_in_with_provider(identity("google.com", "g-1", "new@example.com", true));
  ASSERT_TRUE(returning.ok());
  EXPECT_EQ(returning.value().uid, created.value().uid);
  // It has no password to sign in with.
  EXPECT_EQ(auth->sign_in("ana@example.com", "secret1").error().code, auth_errors::kInvalidCredential);

  // Verified address of an e-mail account: linked to it, the password still works.
  auto password_account = auth->create_account("bo@example.com", "secret1");
  ASSERT_TRUE(password_account.ok());
  auth->sign_out();
  auto linked = auth->sign_in_with_provider(identity("apple.com", "a-1", "BO@example.com", true));
  ASSERT_TRUE(linked.ok()) << linked.error().message;
  EXPECT_EQ(linked.value().uid, password_account.value().uid);
  EXPECT_EQ(linked.value().providers, (std::vector<std::string>{"password", "apple.com"}));
  auth->sign_out();
  EXPECT_EQ(auth->sign_in("bo@example.com", "secret1").value().uid, password_account.value().uid);
  auth->sign_out();

  // Unverified address of an existing account: refused, nobody signed in, nothing linked.
  auto refused = auth->sign_in_with_provider(identity("google.com", "g-2", "bo@example.com", false));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, auth_errors::kOtherSignInMethod);
  EXPECT_FALSE(auth->current_user());
  auto verified_later = auth->sign_in_with_provider(identity("google.com", "g-2", "bo@example.com", true));
  EXPECT_EQ(verified_later.value().uid, password_account.value().uid);
  auth->sign_out();

  // An unverified address makes a new account but does not reserve the address:
  // its owner can still make his own account, which a verified sign-in then reaches.
  auto unverified = auth->sign_in_with_provider(identity("google.com", "g-3", "cy@example.com", false));
  ASSERT_TRUE(unverified.ok());
  auth->sign_out();
  auto owner = auth->create_account("cy@example.com", "secret1");
  ASSERT_TRUE(owner.ok()) << owner.error().message;
  EXPECT_NE(owner.value().uid, unverified.value().uid);
  auth->sign_out();
  EXPECT_EQ(auth->sign_in_with_provider(identity("apple.com", "a-3", "cy@example.com", true)).value().uid,
            owner.value().uid);

  // Deleting an account removes its links: the provider account starts afresh.
  ASSERT_TRUE(auth->delete_account(created.value().uid).ok());
  auto again = auth->sign_in_with_provider(identity("google.com", "g-1", "ana@example.com", true));
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value().uid, created.value().uid);
}

class ProviderSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_->serve("https://keys.example/google", {key_.jwk("k1")}, "max-age=3600");
    AccountServiceOptions options;
    options.auth = std::shared_ptr<AuthService>(memory_accounts(&clock_));
    options.clock = &clock_;
    options.provider_config = [this] { return config_; };
    options.provider_tokens = std::make_shared<ProviderTokenVerifier>(
        std::make_shared<ProviderKeys>(server_, &clock_), &clock_);
    accounts_ = std::make_unique<AccountService>(std::move(options));
    accounts_->start();
  }

  std::string google_token(const std::string& audience) {
    return sign_token(key_, {{"alg", "RS256"}, {"kid", "k1"}},
                      {{"iss", "accounts.google.com"}, {"aud", audience}, {"sub", "g-7"},
                       {"email", "dee@example.com"}, {"email_verified", true}, {"name", "Dee"},
                       {"iat", kNow / 1000}, {"exp", kNow / 1000 + 3600}});
  }

  static KeyPair key_;
  ManualClock clock_{kNow};
  std::shared_ptr<KeyServer> server_ = std::make_shared<KeyServer>();
  ProviderConfig config_;
  std::unique_ptr<AccountService> accounts_;
};
KeyPair ProviderSignInTest::key_;

TEST_F(ProviderSignInTest, ProvidersAreOfferedOnlyWhenConfigured) {
  struct Case {
    const char* google_client;
    const char* apple_service;
    const char* page;
    bool google, apple;
  } cases[] = {
      {"", "", "", false, false},
      {"g-client", "", "", false, false},  // no page to sign in on
      {"g-client", "", "https://sign-in.example/p.html", true, false},
      {"", "a-service", "https://sign-in.example/p.html", false, true},
      {"g-client", "a-service", "https://sign-in.example/p.html", true, true},
  };
  for (const auto& c : cases) {
    config_.google_client_id = c.google_client;
    config_.apple_service_id = c.apple_service;
    config_.sign_in_page = c.page;
    const Json state = accounts_->state();
    EXPECT_EQ(state["providers"], (Json{{"password", true}, {"google", c.google}, {"apple", c.apple}})) << c.google_client;
    EXPECT_EQ(state["signInPage"], c.google || c.apple ? Json(c.page) : Json(nullptr));
  }
}

TEST_F(ProviderSignInTest, OnlyAVerifiedTokenSignsIn) {
  config_.google_client_id = "g-client";
  config_.sign_in_page = "https://sign-in.example/p.html";
  config_.google_keys_url = "https://keys.example/google";

  auto wrong_audience = accounts_->sign_in_with_provider("google", google_token("another-client"), std::nullopt);
  ASSERT_FALSE(wrong_audience.ok());
  EXPECT_EQ(wrong_audience.error().code, "auth/invalid-credential");
  EXPECT_TRUE(accounts_->state()["user"].is_null());

  auto apple = accounts_->sign_in_with_provider("apple", google_token("g-client"), std::nullopt);
  ASSERT_FALSE(apple.ok());
  EXPECT_EQ(apple.error().code, "auth/operation-not-allowed");

  auto signed_in = accounts_->sign_in_with_provider("google", google_token("g-client"), std::nullopt);
  ASSERT_TRUE(signed_in.ok()) << signed_in.error().message;
  const Json state = accounts_->state();
  EXPECT_EQ(state["user"]["email"], "dee@example.com");
  EXPECT_EQ(state["user"]["displayName"], "Dee");
  EXPECT_EQ(state["user"]["providers"], Json::array({"google.com"}));
  EXPECT_EQ(encode(signed_in.value()), state["user"]);
}

}  // namespace
}  // namespace lomaru::accounts
