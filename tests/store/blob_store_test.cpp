#include "core/store/blob_store.h"

#include <gtest/gtest.h>

#include "tests/store/document_store_testing.h"

namespace lomaru::store {
namespace {

using store_testing::ScratchDir;

TEST(BlobStore, StoresReadsAndDeletesObjects) {
  ScratchDir dir;
  ManualClock clock(5000);
  auto store = BlobStore::open(dir.path() / "blobs", {}, &clock).value();
  const std::string photo = std::string("\x89PNG\r\n\x1a\n\0binary", 16);
  ASSERT_TRUE(store->put("profile-photos/anna/avatar.png", photo, {"image/png", "public, max-age=3600"}));
  ASSERT_TRUE(store->put("temp-speech-videos/anna/1720-x.webm", "clip"));

  EXPECT_EQ(store->read("profile-photos/anna/avatar.png").value(), photo);
  const auto meta = store->stat("profile-photos/anna/avatar.png").value();
  EXPECT_EQ(meta.content_type, "image/png");
  EXPECT_EQ(meta.cache_control, "public, max-age=3600");
  EXPECT_EQ(meta.size, photo.size());
  EXPECT_EQ(meta.updated, 5000);
  EXPECT_EQ(store->stat("temp-speech-videos/anna/1720-x.webm").value().content_type, "video/webm");
  EXPECT_EQ(store->download_url("profile-photos/anna/avatar.png").value(), "/api/blob/profile-photos/anna/avatar.png");
  EXPECT_EQ(BlobStore::path_from_url("profile-photos/anna/avatar%2Epng").value(), "profile-photos/anna/avatar.png");
  EXPECT_EQ(store->total_bytes(), photo.size() + 4);

  ASSERT_TRUE(store->put("profile-photos/anna/avatar.png", "new"));  // replaced whole
  EXPECT_EQ(store->read("profile-photos/anna/avatar.png").value(), "new");
  EXPECT_EQ(store->total_bytes(), 3u + 4u);

  ASSERT_TRUE(store->remove("temp-speech-videos/anna/1720-x.webm"));
  EXPECT_EQ(store->read("temp-speech-videos/anna/1720-x.webm").error().code, "not-found");
  EXPECT_EQ(store->remove("temp-speech-videos/anna/1720-x.webm").error().code, "not-found");
  EXPECT_EQ(store->download_url("nothing/here.png").error().code, "not-found");

  // A reopened store knows what it holds.
  store.reset();
  EXPECT_EQ(BlobStore::open(dir.path() / "blobs").value()->total_bytes(), 3u);
}

TEST(BlobStore, RefusesUnsafePathsAndTooMuchData) {
  ScratchDir dir;
  auto store = BlobStore::open(dir.path() / "blobs", {10, 16}).value();
  for (const char* bad : {"", "/etc/passwd", "../outside", "a/../../b", "a//b", "a/", ".hidden", "a/.tmp-x", "a b",
                          "a\\b", "สวัสดี.png", "a%2F..%2Fb"})
    EXPECT_EQ(store->put(bad, "x").error().code, "invalid-argument") << bad;
  EXPECT_FALSE(BlobStore::validate_path(std::string("a\0b", 3)));
  EXPECT_FALSE(BlobStore::path_from_url("..%2Fsecret"));
  EXPECT_FALSE(BlobStore::path_from_url("a%2"));
  EXPECT_EQ(store->put("x.bin", "x", {"text/html\r\nSet-Cookie: a=b"}).error().code, "invalid-argument");

  EXPECT_EQ(store->put("big.bin", std::string(11, 'x')).error().code, "resource-exhausted");
  ASSERT_TRUE(store->put("a.bin", std::string(10, 'x')));
  EXPECT_EQ(store->put("a.bin/c", "x").error().code, "invalid-argument");  // through another object
  EXPECT_EQ(store->put("b.bin", std::string(7, 'x')).error().code, "resource-exhausted");
  ASSERT_TRUE(store->put("a.bin", std::string(9, 'x')));  // a replacement frees what it replaces
  ASSERT_TRUE(store->put("b.bin", std::string(7, 'x')));
  EXPECT_EQ(store->total_bytes(), 16u);
}

}  // namespace
}  // namespace lomaru::store
