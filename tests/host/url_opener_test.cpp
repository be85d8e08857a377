#include "host/url_opener.h"

#include <gtest/gtest.h>

namespace lomaru::host {
namespace {

TEST(UrlOpener, OnlyWebMailAndPhoneAddressesLeaveTheProgram) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a", true}, {"HTTP://example.org", true}, {"mailto:a@b.c", true},
      {"tel:+6621234567", true},       {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"https:", false},               {"ftp://example.org", false},  {"/lessons/1.0", false},
      {"", false},
  };
  for (const auto& [url, external] : cases) EXPECT_EQ(is_external_address(url), external) << url;
}

TEST(UrlOpener, RefusesOtherSchemesWithoutRunningAnything) {
  auto result = open_external_address("file:///etc/passwd");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "invalid-argument");
}

}  // namespace
}  // namespace lomaru::host
