#include "host/url_opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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

TEST(UrlOpener, TheAddressReachesTheOpenerAsOneArgumentAndNeverAsShellText) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lomaru-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path opener = dir / "opener.sh";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir / "opened.tmp").string() << "\"\nmv \""
                        << (dir / "opened.tmp").string() << "\" \"" << (dir / "opened").string() << "\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  ::setenv("LOMARU_URL_OPENER", opener.c_str(), 1);
  const std::string url = "https://example.org/$(touch " + (dir / "pwned").string() + ");`id`&a=\"1\"";
  ASSERT_TRUE(open_external_address(url));
  for (int i = 0; i < 500 && !fs::exists(dir / "opened"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(dir / "opened");
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, url);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  ::setenv("LOMARU_URL_OPENER", (dir / "missing-opener").c_str(), 1);
  EXPECT_EQ(open_external_address("https://example.org").error().code, "unavailable");
  ::unsetenv("LOMARU_URL_OPENER");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lomaru::host
