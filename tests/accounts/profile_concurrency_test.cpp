// Several clients of one account write the profile at the same time: every
// acknowledged value must be in the store, and every increment counted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/accounts/user_profile_service.h"
#include "core/store/document_store.h"
#include "tests/store/document_store_testing.h"

namespace lomaru::accounts {
namespace {

constexpr int kClients = 8;
constexpr int kWrites = 500;

TEST(ProfileConcurrency, EightClientsLoseNoWriteAndNoIncrement) {
  store::store_testing::ScratchDir dir;
  auto documents = store::store_testing::open_store(dir.path(), {store::DocumentStoreOptions::Sync::Normal});
  auto cloud = std::make_shared<store::CloudStore>(
      std::make_shared<store::LocalCloudBackend>(documents, std::make_shared<store::AccessRules>()));
  const auto anna = store::Caller::learner("anna");
  ASSERT_TRUE(cloud->set(anna, "users/anna", {{"uid", "anna"}, {"totalPoints", 0}}));

  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&, client] {
      UserProfileService profiles(UserProfileServiceOptions{cloud, nullptr, nullptr, nullptr});
      const std::string field = "field" + std::to_string(client);
      for (int i = 1; i <= kWrites; ++i) {
        // Its own field, set to the write's number, and a shared counter raised by one.
        auto written = profiles.update_user_profile(anna, "anna", {{field, i}, {"testScores", {{field, i}}}});
        if (!written.ok()) {
          ++failures;
          ADD_FAILURE() << written.error().code << ": " << written.error().message;
        }
        store::FieldUpdates increment;
        increment.emplace_back(store::FieldPath::of({"totalPoints"}), store::field_value::increment(int64_t{1}));
        if (!cloud->update(anna, "users/anna", std::move(increment)).ok()) ++failures;
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(failures.load(), 0);
  const Json stored = documents->get("users/anna").value().data;
  for (int client = 0; client < kClients; ++client) {
    const std::string field = "field" + std::to_string(client);
    EXPECT_EQ(stored[field], kWrites) << field;
    EXPECT_EQ(stored["testScores"][field], kWrites) << field;  // no client's entry lost another's
  }
  EXPECT_EQ(stored["totalPoints"], kClients * kWrites);
}

}  // namespace
}  // namespace lomaru::accounts
