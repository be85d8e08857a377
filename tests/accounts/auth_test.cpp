#include "core/accounts/auth.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "core/base/random.h"

namespace lomaru::accounts {
namespace {

namespace fs = std::filesystem;

class CapturingMail : public MailTransport {
 public:
  explicit CapturingMail(std::vector<MailMessage>* sent) : sent_(sent) {}
  Status send(const MailMessage& message) override {
    sent_->push_back(message);
    return ok_status();
  }

 private:
  std::vector<MailMessage>* sent_;
};

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AuthTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fs::temp_directory_path() / ("lomaru-auth-" + random_hex(6)); }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<AuthService> service(bool with_mail = false) {
    AuthOptions options;
    options.data_dir = dir_;
    options.clock = &clock_;
    options.ops_limit = crypto_pwhash_OPSLIMIT_MIN;
    options.mem_limit = crypto_pwhash_MEMLIMIT_MIN;
    if (with_mail) options.mail = [this] { return std::make_unique<CapturingMail>(&mail_); };
    auto auth = std::make_unique<AuthService>(std::move(options));
    auth->start();
    return auth;
  }

  fs::path dir_;
  ManualClock clock_{1772532000000};
  std::vector<MailMessage> mail_;
};

TEST(AuthChecks, EmailAddresses) {
  struct Case {
    std::string input;
    std::optional<std::string> normalized;
  };
  const Case cases[] = {
      {"  ana@example.com ", "ana@example.com"},
      {"Ana.Silva+thai@mail.example.co.th", "Ana.Silva+thai@mail.example.co.th"},
      {"ana@exämple.com", "ana@exämple.com"},
      {"", std::nullopt},
      {"ana", std::nullopt},
      {"ana@example", std::nullopt},
      {"@example.com", std::nullopt},
      {"ana@@example.com", std::nullopt},
      {"an a@example.com", std::nullopt},
      {"ana@-example.com", std::nullopt},
      {"ana@example..com", std::nullopt},
      {".ana@example.com", std::nullopt},
      {"ana\r\nBcc: x@y.z@example.com", std::nullopt},
      {std::string(65, 'a') + "@example.com", std::nullopt},
      {"a@" + std::string(250, 'b') + ".com", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = normalize_email(c.input);
    if (c.normalized) {
      ASSERT_TRUE(result.ok()) << c.input;
      EXPECT_EQ(result.value(), *c.normalized);
    } else {
      ASSERT_FALSE(result.ok()) << c.input;
      EXPECT_EQ(result.error().code, "auth/invalid-email");
    }
  }
}

TEST(AuthChecks, SignInDelayGrowsPerWrongPassword) {
  const std::pair<int, int64_t> cases[] = {{0, 0}, {2, 0}, {3, 1000}, {4, 2000}, {6, 8000}, {20, 300000}};
  for (auto [failures, delay] : cases) EXPECT_EQ(sign_in_delay_ms(failures), delay) << failures;
}

TEST_F(AuthTest, CreateSignOutSignInAndTheErrorCodes) {
  auto auth = service();
  std::vector<std::optional<AuthUser>> changes;
  auth->on_change([&](const std::optional<AuthUser>& user) { changes.push_back(user); });

  auto created = auth->create_account(" ana@example.com", "secret1");
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_EQ(created.value().email, "ana@example.com");
  EXPECT_EQ(created.value().uid.size(), 28u);
  EXPECT_EQ(auth->current_user()->uid, created.value().uid);
  auth->sign_out();
  EXPECT_FALSE(auth->current_user());

  struct Case {
    const char* what;
    Result<AuthUser> result;
    const char* code;
  };
  const Case cases[] = {
      {"same address, other case", auth->create_account("ANA@example.com", "another1"), "auth/email-already-in-use"},
      {"short password", auth->create_account("bea@example.com", "12345"), "auth/weak-password"},
      {"five Thai characters", auth->create_account("bea@example.com", "กขคงจ"), "auth/weak-password"},
      {"bad address", auth->create_account("bea@", "secret1"), "auth/invalid-email"},
      {"unknown account", auth->sign_in("nobody@example.com", "secret1"), "auth/user-not-found"},
      {"wrong password", auth->sign_in("ana@example.com", "secret2"), "auth/wrong-password"},
      {"empty password", auth->sign_in("ana@example.com", ""), "auth/invalid-credential"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.what;
    EXPECT_EQ(c.result.error().code, c.code) << c.what;
  }
  EXPECT_FALSE(auth->current_user());

  auto again = auth->sign_in("Ana@Example.com", "secret1");
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again.value().uid, created.value().uid);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0] && !changes[1] && changes[2]);
}

TEST_F(AuthTest, SessionIsKeptAcrossRestartsWithoutThePassword) {
  std::string uid;
  {
    auto auth = service();
    auto created = auth->create_account("ana@example.com", "correct horse");
    ASSERT_TRUE(created.ok());
    uid = created.value().uid;
  }
  const fs::path session = dir_ / "session";
  ASSERT_TRUE(fs::exists(session));
  struct stat info {};
  ASSERT_EQ(::stat(session.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(file_bytes(entry.path()).find("correct horse"), std::string::npos) << entry.path();

  {
    auto auth = service();
    ASSERT_TRUE(auth->current_user());
    EXPECT_EQ(auth->current_user()->uid, uid);
    auth->sign_out();
  }
  EXPECT_FALSE(fs::exists(session));
  EXPECT_FALSE(service()->current_user());

  // A token that no session record knows is dropped.
  std::ofstream(session) << "00ff\n";
  EXPECT_FALSE(service()->current_user());
  EXPECT_FALSE(fs::exists(session));
}

TEST_F(AuthTest, RepeatedWrongPasswordsHoldTheAccountBack) {
  auto auth = service();
  ASSERT_TRUE(auth->create_account("ana@example.com", "secret1").ok());
  ASSERT_TRUE(auth->create_account("bea@example.com", "secret1").ok());
  auth->sign_out();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(auth->sign_in("ana@example.com", "wrong!").error().code, "auth/wrong-password");

  auto held = auth->sign_in("ana@example.com", "secret1");
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().code, "auth/too-many-requests");
  EXPECT_NE(held.error().message.find("1 second"), std::string::npos);
  EXPECT_TRUE(auth->sign_in("bea@example.com", "secret1").ok());  // other accounts are not held back

  clock_.advance(1000);
  EXPECT_EQ(auth->sign_in("ana@example.com", "wrong!").error().code, "auth/wrong-password");
  clock_.advance(1500);
  EXPECT_EQ(auth->sign_in("ana@example.com", "secret1").error().code, "auth/too-many-requests");  // now 2 s
  clock_.advance(500);
  ASSERT_TRUE(auth->sign_in("ana@example.com", "secret1").ok());
  EXPECT_EQ(auth->sign_in("ana@example.com", "wrong!").error().code, "auth/wrong-password");  // count starts again
  EXPECT_TRUE(auth->sign_in("ana@example.com", "secret1").ok());
}

TEST_F(AuthTest, PasswordResetNeedsMailAndAValidCode) {
  {
    auto auth = service(false);
    ASSERT_TRUE(auth->create_account("ana@example.com", "secret1").ok());
    EXPECT_FALSE(auth->password_reset_available());
    auto status = auth->send_password_reset("ana@example.com");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, "auth/reset-not-configured");
    EXPECT_EQ(status.error().message, "Password reset by e-mail is not set up on this machine.");
    auth->sign_out();
  }
  auto auth = service(true);
  EXPECT_TRUE(auth->password_reset_available());
  EXPECT_EQ(auth->send_password_reset("nobody@example.com").error().code, "auth/user-not-found");
  EXPECT_EQ(auth->send_password_reset("nobody@").error().code, "auth/invalid-email");
  ASSERT_TRUE(auth->send_password_reset("ana@example.com").ok());
  ASSERT_EQ(mail_.size(), 1u);
  EXPECT_EQ(mail_[0].to, "ana@example.com");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(mail_[0].body, match, std::regex("([A-Z0-9]{5})-([A-Z0-9]{5})")));
  const std::string code = match[1].str() + match[2].str();

  EXPECT_EQ(auth->confirm_password_reset("ana@example.com", "AAAAA-AAAAA", "newsecret").error().code,
            "auth/invalid-action-code");
  EXPECT_EQ(auth->confirm_password_reset("ana@example.com", code, "new").error().code, "auth/weak-password");
  auto reset = auth->confirm_password_reset("ana@example.com", " " + match[1].str() + "-" + match[2].str(), "newsecret");
  ASSERT_TRUE(reset.ok()) << reset.error().message;
  auth->sign_out();
  EXPECT_EQ(auth->sign_in("ana@example.com", "secret1").error().code, "auth/wrong-password");
  EXPECT_TRUE(auth->sign_in("ana@example.com", "newsecret").ok());
  // A code works once.
  EXPECT_FALSE(auth->confirm_password_reset("ana@example.com", code, "third-secret").ok());

  // Expired after an hour.
  ASSERT_TRUE(auth->send_password_reset("ana@example.com").ok());
  ASSERT_TRUE(std::regex_search(mail_.back().body, match, std::regex("([A-Z0-9]{5})-([A-Z0-9]{5})")));
  clock_.advance(3600001);
  EXPECT_EQ(auth->confirm_password_reset("ana@example.com", match[0].str(), "third-secret").error().code,
            "auth/invalid-action-code");
}

TEST_F(AuthTest, DeletingTheAccountLeavesNothingOfIt) {
  auto auth = service();
  ASSERT_TRUE(auth->create_account("unique-ana@example.com", "secret1").ok());
  ASSERT_TRUE(auth->delete_current_account().ok());
  EXPECT_FALSE(auth->current_user());
  EXPECT_FALSE(fs::exists(dir_ / "session"));
  EXPECT_EQ(auth->sign_in("unique-ana@example.com", "secret1").error().code, "auth/user-not-found");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(file_bytes(entry.path()).find("unique-ana"), std::string::npos) << entry.path();
  EXPECT_EQ(auth->delete_current_account().error().code, "auth/no-current-user");
}

TEST(AuthMail, MessageHeadersCannotBeInjected) {
  const std::string text = format_mail({"ana@example.com\r\nBcc: eve@example.com", "Reset\ncode", "Line one\nLine two"},
                                       "noreply@example.com", "Tue, 03 Mar 2026 10:00:00 +0000", "<id@lomaru.local>");
  EXPECT_NE(text.find("To: <ana@example.com  Bcc: eve@example.com>\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subject: Reset code\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\nLine one\r\nLine two\r\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST(AuthMail, SettingsNeedAnSmtpAddressAndSender) {
  EXPECT_FALSE(smtp_settings_from(std::nullopt));
  EXPECT_FALSE(smtp_settings_from(Json{{"url", "http://mail.example.com"}, {"from", "a@b.co"}}));
  EXPECT_FALSE(smtp_settings_from(Json{{"url", "smtp://mail.example.com"}}));
  auto settings = smtp_settings_from(Json{{"url", "smtps://mail.example.com:465"}, {"from", "a@b.co"}, {"password", "x"}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->url, "smtps://mail.example.com:465");
  EXPECT_EQ(settings->password, "");  // never taken from the settings store
}

}  // namespace
}  // namespace lomaru::accounts
