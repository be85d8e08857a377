#include "host/asset_store.h"

#include <gtest/gtest.h>

#include "tools/asset_pack_writer.h"

namespace lomaru::assets {
namespace {

class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_ = write_pack({{"index.html", "<!doctype html><p>start</p>"},
                        {"desktop-sign-in.html", "<!doctype html><p>sign in</p>"},
                        {"docs/index.html", "<!doctype html><p>docs</p>"},
                        {"assets/app.js", "console.log(1)"},
                        {"assets/databases/curriculum-en", std::string("SQLite format 3\0rest", 20)},
                        {"splash-logo.png", "\x89PNG\r\n"}});
    auto store = AssetStore::from_pack(pack_);
    ASSERT_TRUE(store);
    store_ = std::move(store).value();
  }
  std::string pack_;
  AssetStore store_;
};

TEST_F(AssetStoreTest, LookupOrderFallsBackToTheStartDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/desktop-sign-in", "desktop-sign-in.html"},
      {"/docs", "docs/index.html"},
      {"/lessons/1.0", "index.html"},
      {"/lessons/1.0?tab=worksheet", "index.html"},
      {"/assets/missing.js", "index.html"},
  };
  for (const auto& [request, served] : cases) {
    const Asset* asset = store_.resolve(request);
    ASSERT_NE(asset, nullptr) << request;
    EXPECT_EQ(asset->path, served) << request;
  }
}

TEST_F(AssetStoreTest, ContentTypesByExtensionThenContent) {
  EXPECT_EQ(store_.find("assets/app.js")->content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(store_.find("splash-logo.png")->content_type, "image/png");
  EXPECT_EQ(store_.find("assets/databases/curriculum-en")->content_type, "application/vnd.sqlite3");
}

TEST_F(AssetStoreTest, DecompressesToTheOriginalBytes) {
  EXPECT_EQ(AssetStore::decompress(*store_.find("docs/index.html")), "<!doctype html><p>docs</p>");
}

TEST(AssetStore, DamagedPackIsAnError) {
  std::string pack = write_pack({{"index.html", "x"}});
  EXPECT_FALSE(AssetStore::from_pack(pack.substr(0, 12)));
  EXPECT_FALSE(AssetStore::from_pack("not a pack"));
}

}  // namespace
}  // namespace lomaru::assets
