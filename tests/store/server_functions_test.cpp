#include "core/store/server_functions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace lomaru::store {
namespace {

TEST(ServerFunctions, CallByNameWithCallerAndData) {
  TaskRunner tasks(1);
  ServerFunctions functions(tasks);
  ASSERT_TRUE(functions.define("generateSpeechAudio", [](const Caller& caller, const Json& data) -> Result<Json> {
    if (!caller.signed_in()) return Error{"unauthenticated", "Sign in first."};
    return Json{{"storagePath", "audio/" + caller.uid + "/" + data["text"].get<std::string>() + ".opus"}};
  }));
  EXPECT_EQ(functions.define("generateSpeechAudio", [](const Caller&, const Json&) -> Result<Json> { return Json(); })
                .error()
                .code,
            "already-exists");

  auto made = functions.call(Caller::learner("anna"), "generateSpeechAudio", {{"text", "hello"}});
  ASSERT_TRUE(made);
  EXPECT_EQ(made.value()["storagePath"], "audio/anna/hello.opus");
  EXPECT_EQ(functions.call(Caller::signed_out(), "generateSpeechAudio", {{"text", "x"}}).error().code, "unauthenticated");
  EXPECT_EQ(functions.call(Caller::system(), "noSuchFunction", {}).error().code, "not-found");
}

TEST(ServerFunctions, TimeOutsAndFailures) {
  TaskRunner tasks(2);
  ServerFunctions functions(tasks);
  ASSERT_TRUE(functions.define("slow", [](const Caller&, const Json&) -> Result<Json> {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Json(1);
  }));
  ASSERT_TRUE(functions.define("throws", [](const Caller&, const Json&) -> Result<Json> {
    throw std::runtime_error("secret detail");
  }));
  auto late = functions.call(Caller::system(), "slow", {}, {std::chrono::milliseconds(20)});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().code, "deadline-exceeded");
  EXPECT_TRUE(functions.call(Caller::system(), "slow", {}, {std::chrono::milliseconds(0)}));
  for (auto timeout : {std::chrono::milliseconds(0), std::chrono::milliseconds(5000)}) {
    auto failed = functions.call(Caller::system(), "throws", {}, {timeout});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "internal");
    EXPECT_EQ(failed.error().message.find("secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace lomaru::store
