#include "host/sign_in_listener.h"

#include <gtest/gtest.h>

namespace lomaru::host {
namespace {

TEST(SignInListener, AcceptsOnlyHttpsReturnPagesWithoutControlCharacters) {
  const std::pair<std::string, bool> cases[] = {
      {"https://lomaru.app/desktop-sign-in.html?done=1&lang=en", true},
      {"https://lomaru.app/é", true},
      {"http://lomaru.app/desktop-sign-in.html", false},
      {"https://lomaru.app/\nLocation: evil", false},
      {"https://lomaru.app/\x7f", false},
      {"https://lomaru.app/\xc2\x85", false},  // U+0085, a C1 control
      {"https://lomaru.app/\xff", false},      // not UTF-8
      {"HTTPS://lomaru.app", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(is_acceptable_done_url(url), ok) << url;
}

}  // namespace
}  // namespace lomaru::host
