#include "core/accounts/avatar.h"

#include <gtest/gtest.h>

namespace lomaru::accounts {
namespace {

TEST(Avatar, SeasonalWindowIsFifteenthToTwentyFifthOfDecember) {
  EXPECT_FALSE(seasonal_avatars_active({2026, 12, 14}));
  EXPECT_TRUE(seasonal_avatars_active({2026, 12, 15}));
  EXPECT_TRUE(seasonal_avatars_active({2026, 12, 20}));
  EXPECT_TRUE(seasonal_avatars_active({2026, 12, 25}));
  EXPECT_FALSE(seasonal_avatars_active({2026, 12, 26}));
  EXPECT_FALSE(seasonal_avatars_active({2026, 11, 20}));
}

TEST(Avatar, ResolvingSources) {
  struct Case {
    const char* source;
    CivilDate today;
    std::optional<std::string> url;
  };
  const CivilDate dec20{2026, 12, 20}, dec26{2026, 12, 26};
  const Case cases[] = {
      {"/avatar3.jpg", dec20, "/images/avatars-christmas/avatar3.jpg?v=2026-09-10"},
      {"/avatar3.jpg", dec26, "/images/avatars/avatar3.jpg?v=2026-09-10"},
      {"/images/avatars-christmas/avatar1.png", dec26, "/images/avatars/avatar1.png?v=2026-09-10"},
      {"/images/avatars/avatar7.jpg?size=2", dec26, "/images/avatars/avatar7.jpg?size=2&v=2026-09-10"},
      {"/images/avatars/avatar9.jpg", dec26, std::nullopt},
      {"/images/avatars/avatar1.jpg", dec26, std::nullopt},
      {"/avatar9.jpg", dec26, "/avatar9.jpg"},
      {"", dec26, std::nullopt},
      {"HTTPS://photos.example/a.png", dec20, "HTTPS://photos.example/a.png"},
      {"data:image/png;base64,AAA", dec20, "data:image/png;base64,AAA"},
      {"/api/blob/o/profile-photos%2Fu1%2Favatar.jpg", dec20, "/api/blob/o/profile-photos%2Fu1%2Favatar.jpg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolved_avatar_url(c.source, seasonal_avatars_active(c.today)), c.url) << c.source;
}

TEST(Avatar, ProfileSourceUrlAndChoices) {
  const Json profile = {{"fallbackAvatar", ""}, {"customPhotoURL", "https://p/custom.jpg"},
                        {"photoURL", "https://p/custom.jpg"}};
  EXPECT_EQ(profile_avatar_source(profile), "https://p/custom.jpg");
  EXPECT_EQ(profile_avatar_source(Json::object()), std::nullopt);
  EXPECT_EQ(profile_avatar_url({{"fallbackAvatar", "/images/avatars/avatar9.jpg"}}, false),
            "/images/avatars/avatar1.png?v=2026-09-10");

  const auto choices = avatar_choices(profile, true);
  ASSERT_EQ(choices.size(), 8u);  // the duplicate sign-in photo is left out
  EXPECT_EQ(choices[0].kind, "custom");
  EXPECT_EQ(choices[1].source, "/images/avatars-christmas/avatar1.png");
  EXPECT_EQ(choices[1].url, "/images/avatars-christmas/avatar1.png?v=2026-09-10");
}

TEST(Avatar, UploadObjectPathAndChecks) {
  struct Case {
    const char* file_name;
    const char* media_type;
    const char* path;
  };
  const Case cases[] = {
      {"me.JPEG", "image/jpeg", "profile-photos/u1/avatar.jpg"},
      {"me.png", "image/jpeg", "profile-photos/u1/avatar.png"},
      {"me.webp", "", "profile-photos/u1/avatar.webp"},
      {"me.heic", "image/webp", "profile-photos/u1/avatar.webp"},
      {"photo", "image/png", "profile-photos/u1/avatar.png"},
      {"photo.gif", "image/gif", "profile-photos/u1/avatar.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(avatar_object_path("u1", c.file_name, c.media_type), c.path) << c.file_name;

  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  EXPECT_TRUE(check_avatar_upload(png, "image/png").ok());
  EXPECT_TRUE(check_avatar_upload(std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp").ok());
  const std::string jpeg_start = "\xFF\xD8\xFF";
  EXPECT_TRUE(check_avatar_upload(jpeg_start + std::string(kMaxAvatarBytes - 3, '\0'), "image/jpeg").ok());
  const Status big = check_avatar_upload(jpeg_start + std::string(kMaxAvatarBytes - 2, '\0'), "image/jpeg");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message, "Profile photo too large");
  EXPECT_FALSE(check_avatar_upload("%PDF-1.7", "image/png").ok());
  EXPECT_FALSE(check_avatar_upload(png, "text/plain").ok());
}

TEST(Avatar, ObjectOfAPhotoAddress) {
  EXPECT_EQ(avatar_object_of_url("gs://bucket/profile-photos/u1/avatar.jpg").value(), "profile-photos/u1/avatar.jpg");
  EXPECT_EQ(avatar_object_of_url("https://h/v0/b/bucket/o/profile-photos%2Fu1%2Favatar.png?alt=media").value(),
            "profile-photos/u1/avatar.png");
  EXPECT_EQ(avatar_object_of_url("/api/blob/profile-photos/u1/avatar.png?v=12").value(), "profile-photos/u1/avatar.png");
  for (const char* bad : {"/api/blob/../secrets?v=1", "https://example.com/me.png", "gs://bucket", "", "/images/avatars/avatar1.png"}) {
    const auto result = avatar_object_of_url(bad);
    ASSERT_FALSE(result.ok()) << bad;
    EXPECT_EQ(result.error().message, "Invalid profile photo URL");
  }
}

}  // namespace
}  // namespace lomaru::accounts
