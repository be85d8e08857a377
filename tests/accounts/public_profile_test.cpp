#include "core/accounts/public_profile.h"

#include <gtest/gtest.h>

#include <limits>

namespace lomaru::accounts {
namespace {

TEST(PublicProfile, ProjectionCoercesEveryField) {
  const Json profile = {{"uid", "u1"},          {"displayName", 7},          {"photoURL", "https://p/1.jpg"},
                        {"firstName", nullptr}, {"thaiName", "อานา"},         {"roomId", "  room-9 "},
                        {"email", "a@b.co"},    {"totalPoints", 90},
                        {"weeklyPoints", {{"2026-07", 40}, {"2026-06", "x"}, {"2026-05", 2.5}}}};
  const Json expected = {{"uid", "u1"},           {"displayName", nullptr},      {"photoURL", "https://p/1.jpg"},
                         {"fallbackAvatar", nullptr}, {"customPhotoURL", nullptr}, {"firstName", ""},
                         {"thaiFirstName", ""},   {"thaiLastName", ""},          {"thaiName", "อานา"},
                         {"weeklyPoints", {{"2026-07", 40}, {"2026-05", 2.5}}},  {"roomId", "room-9"}};
  EXPECT_EQ(to_public_profile(profile), expected);
}

TEST(PublicProfile, PatchHoldsOnlyPublicKeys) {
  EXPECT_EQ(public_profile_patch("u1", {{"testScores", {{"1.0", 100}}}}), std::nullopt);
  EXPECT_EQ(public_profile_patch("u1", Json::object()), std::nullopt);

  const auto patch = public_profile_patch("u1", {{"weeklyPoints.2026-07", 40}, {"totalPoints", 90}});
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(*patch, (Json{{"uid", "u1"}, {"weeklyPoints", {{"2026-07", 40}}}}));

  const auto names = public_profile_patch("u1", {{"firstName", "Ana"}, {"roomId", "   "}, {"customPhotoURL", 3},
                                                 {"learnerPersonalContext", "private"}});
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (Json{{"uid", "u1"}, {"firstName", "Ana"}, {"roomId", nullptr}, {"customPhotoURL", nullptr}}));

  // A dotted entry keeps its value as given (an increment, say).
  const Json increment = {{"__op", "increment"}, {"by", 5}};
  const auto dotted = public_profile_patch("u1", {{"weeklyPoints.2026-08", increment}});
  ASSERT_TRUE(dotted.has_value());
  EXPECT_EQ((*dotted)["weeklyPoints"]["2026-08"], increment);
}

TEST(PublicProfile, ReadingAStoredDocument) {
  const Json read = public_profile_from_doc("u7", {{"uid", "forged"}, {"roomId", "   "},
                                                   {"weeklyPoints", {{"2026-07", "lots"}, {"2026-08", 12}}}});
  EXPECT_EQ(read["uid"], "u7");
  EXPECT_TRUE(read["roomId"].is_null());
  EXPECT_EQ(read["weeklyPoints"], (Json{{"2026-08", 12}}));
  EXPECT_EQ(public_profile_from_doc("u7", Json::array())["weeklyPoints"], Json::object());
}

}  // namespace
}  // namespace lomaru::accounts
