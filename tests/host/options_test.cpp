#include "host/options.h"

#include <gtest/gtest.h>

namespace lomaru::host {
namespace {

TEST(Options, ReadsModesPortAndDataFolder) {
  auto serve = parse_options({"--serve", "--port", "8123", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(serve);
  EXPECT_EQ(serve.value().mode, Mode::Serve);
  EXPECT_EQ(serve.value().port, 8123);
  EXPECT_EQ(serve.value().data_dir, "/tmp/x");
  EXPECT_EQ(parse_options({}).value().mode, Mode::Window);
  EXPECT_EQ(parse_options({"--browser"}).value().mode, Mode::Browser);
}

TEST(Options, ReadsTheThaiTextModes) {
  EXPECT_EQ(parse_options({"--segment"}).value().mode, Mode::Segment);
  auto romanize = parse_options({"--romanize", "--style", "ipa", "--rules-only"});
  ASSERT_TRUE(romanize);
  EXPECT_EQ(romanize.value().mode, Mode::Romanize);
  EXPECT_EQ(romanize.value().style, "ipa");
  EXPECT_TRUE(romanize.value().rules_only);
  EXPECT_EQ(parse_options({"--romanize"}).value().style, "course");
}

TEST(Options, RejectsBadInput) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "70000"}, {"--port", "12x"}, {"--port", "-1"}, {"--data-dir"}, {"--bogus"},
           {"--romanize", "--style"}, {"--romanize", "--style", "pinyin"}}) {
    EXPECT_FALSE(parse_options(args)) << args[0];
  }
}

}  // namespace
}  // namespace lomaru::host
