// The content store: verified files in the data folder, the query worker and
// its open-database table, and the failures a caller sees.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "content_fixture.h"
#include "core/content/content_query.h"

using namespace lomaru;
using namespace lomaru::content;
using namespace lomaru::content::testing;
namespace fs = std::filesystem;

namespace {

// With the bound value "1.0" this selects the title of the lesson whose id is "1.0".
constexpr const char* kTitleOf10 = "SELECT json_extract(payload, '$.title') AS title FROM lessons WHERE id = ?";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Flips the low bit of one byte and rewrites the file at its original length. bytes.at throws if
// offset is past the end.
void flip_one_byte(const fs::path& path, size_t offset) {
  std::string bytes = read_file(path);
  bytes.at(offset) ^= 0x01;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A failure comes back as "error: " plus the message, so tests can compare it or check for the
// prefix.
std::string title_of_10(ContentQueryService& service, const std::string& locale) {
  auto rows = service.query(ContentKind::Curriculum, locale, kTitleOf10, {"1.0"});
  if (!rows) return "error: " + rows.error().message;
  return rows.value().at(0).at("title").get<std::string>();
}

class ContentStore : public ::testing::Test {
 protected:
  void SetUp() override { content_ = make_fixture_content(); }

  // The store lives in a content/ subfolder of a per-test temporary folder. Only the embedded
  // reader is set as a source, so every database comes from the fixture's files.
  std::unique_ptr<ContentQueryService> make_service(std::chrono::milliseconds limit = std::chrono::milliseconds(90000)) {
    ContentQueryOptions options;
    options.store_dir = store_.path / "content";
    options.sources.embedded = content_->reader();
    options.request_limit = limit;
    return std::make_unique<ContentQueryService>(content_->manifest, options);
  }
  fs::path stored(const std::string& locale) const { return store_.path / "content" / (content_->curriculum(locale).name + ".db"); }

  TempDir store_;
  std::unique_ptr<FixtureContent> content_;
};

TEST_F(ContentStore, LocalesResolveToTheirDatabaseOrEnglish) {
  auto service = make_service();
  const struct {
    const char* locale;
    const char* title;
  } cases[] = {{"en", "Introduction"}, {"fr", "Introduction (fr)"}, {"th", "Introduction"}, {"", "Introduction"}};
  // "th" and "" are expected to fall back to the English database.
  for (const auto& c : cases) EXPECT_EQ(title_of_10(*service, c.locale), c.title) << c.locale;
  EXPECT_FALSE(fs::exists(store_.path / "content" / "lm-curriculum-th.db"));
  EXPECT_TRUE(fs::exists(stored("en")));
  // Four queries, two reads: later English queries used the database already opened.
  EXPECT_EQ(content_->reads, 2);  // English once, French once
}

// The ? values are bound in order, 1 for unit_id and 9 for lesson_number. Each row is a JSON
// object keyed by column name or alias, e.g. 9 * 1.5 gives 13.5, and NULL becomes null.
TEST_F(ContentStore, RowsAreRecordsKeyedByColumnWithBoundValues) {
  auto service = make_service();
  auto rows = service->query(ContentKind::Curriculum, "en",
                             "SELECT id, unit_id AS unit, lesson_number * 1.5 AS half, NULL AS empty FROM lessons "
                             "WHERE unit_id = ? AND lesson_number >= ? ORDER BY lesson_number",
                             {1, 9});
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0], (Json{{"id", "1.9"}, {"unit", 1}, {"half", 13.5}, {"empty", nullptr}}));
  EXPECT_EQ(rows.value()[1]["id"], "1.10");
}

TEST_F(ContentStore, AStoredFileAlteredByOneByteIsReplacedAndTheQuerySucceeds) {
  {
    auto service = make_service();
    EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
  }
  const std::string original = read_file(stored("en"));
  // The stored file is altered 100 bytes before its end. A new service must detect the change,
  // read the embedded copy again (the second read) and store bytes identical to the original.
  flip_one_byte(stored("en"), original.size() - 100);
  auto service = make_service();
  EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
  EXPECT_EQ(content_->reads, 2);  // read again from the embedded copy
  EXPECT_EQ(read_file(stored("en")), original);
}

// Files of other versions of the same locale are removed only when that locale is first used; the
// old French file survives because French is never queried.
TEST_F(ContentStore, FilesOfOtherVersionsAreRemovedOnFirstUse) {
  fs::create_directories(store_.path / "content");
  const auto old_english = store_.path / "content" / "lm-curriculum-en-0000000000000000.db";
  const auto old_french = store_.path / "content" / "lm-curriculum-fr-0000000000000000.db";
  std::ofstream(old_english) << "old";
  std::ofstream(old_french) << "old";
  auto service = make_service();
  EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
  EXPECT_FALSE(fs::exists(old_english));
  EXPECT_TRUE(fs::exists(old_french));  // French has not been used yet
}

TEST_F(ContentStore, TheOpenTableHoldsThreeAndReopensFromTheStore) {
  // Four databases used in turn: the first is closed when the fourth opens.
  // Reopening it uses the stored file; a stored file altered meanwhile shows
  // that it really was reopened (and verified) rather than kept open.
  for (const bool alter_first : {false, true}) {
    SCOPED_TRACE(alter_first ? "first file altered while closed" : "first file untouched");
    TempDir store;
    // content_ is shared across both loop passes, so its read counter is reset for each pass.
    content_->reads = 0;
    ContentQueryOptions options;
    options.store_dir = store.path;
    options.sources.embedded = content_->reader();
    ContentQueryService service(content_->manifest, options);
    // Four databases in turn: English, the first one opened, is closed when ja-JP opens.
    for (const char* locale : {"en", "fr", "de-DE", "ja-JP"}) ASSERT_FALSE(title_of_10(service, locale).starts_with("error"));
    EXPECT_EQ(content_->reads, 4);
    if (alter_first) flip_one_byte(store.path / (content_->curriculum("en").name + ".db"), 5000);
    EXPECT_EQ(title_of_10(service, "en"), "Introduction");
    // Untouched, the stored file verifies on reopen and no embedded read happens (4). Altered,
    // verification fails and the embedded copy is read again (5).
    EXPECT_EQ(content_->reads, alter_first ? 5 : 4);
  }
}

// The open table closes the least recently used database: after en, fr, de-DE, en, the one closed
// when ja-JP opens is fr.
TEST_F(ContentStore, RecentlyUsedDatabasesStayOpen) {
  auto service = make_service();
  for (const char* locale : {"en", "fr", "de-DE", "en", "ja-JP"}) ASSERT_FALSE(title_of_10(*service, locale).starts_with("error"));
  // English was used again before ja-JP opened, so French was closed instead.
  flip_one_byte(stored("en"), 5000);
  flip_one_byte(stored("fr"), 5000);
  // English is still open, so the altered stored file is not checked and the read count stays 4.
  EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
  EXPECT_EQ(content_->reads, 4);
  // French is reopened, its altered stored file fails verification, and the embedded copy is read
  // (5).
  EXPECT_EQ(title_of_10(*service, "fr"), "Introduction (fr)");
  EXPECT_EQ(content_->reads, 5);
}

// With no store_dir the database stays in memory, so the second French query reuses it and the
// embedded copy is read only once.
TEST_F(ContentStore, WithoutADataFolderDatabasesOpenInMemory) {
  ContentQueryOptions options;
  options.sources.embedded = content_->reader();
  ContentQueryService service(content_->manifest, options);
  EXPECT_EQ(title_of_10(service, "fr"), "Introduction (fr)");
  EXPECT_EQ(title_of_10(service, "fr"), "Introduction (fr)");
  EXPECT_EQ(content_->reads, 1);
}

TEST_F(ContentStore, DatabasesAreQueryOnly) {
  auto service = make_service();
  auto write = service->query(ContentKind::Curriculum, "en", "DELETE FROM lessons");
  ASSERT_FALSE(write);
  // The write must fail with SQLite's read-only error, and the count that follows shows the table
  // unchanged at 4 rows.
  EXPECT_NE(write.error().message.find("readonly"), std::string::npos) << write.error().message;
  auto rows = service->query(ContentKind::Curriculum, "en", "SELECT count(*) AS n FROM lessons");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows.value()[0]["n"], 4);
  auto bad = service->query(ContentKind::Curriculum, "en", "SELECT nope FROM lessons");
  ASSERT_FALSE(bad);
  // SQLite's own message is passed through as the error.
  EXPECT_EQ(bad.error().message, "no such column: nope");
}

TEST_F(ContentStore, ARequestStuckPastTheLimitFailsWithEverythingQueuedBehindIt) {
  // A 300 ms limit per request; the first query starts the first worker.
  auto service = make_service(std::chrono::milliseconds(300));
  ASSERT_EQ(title_of_10(*service, "en"), "Introduction");
  EXPECT_EQ(service->workers_started(), 1);
  // A recursive query with no end, which never finishes on its own.
  auto stuck = service->submit(ContentKind::Curriculum, "en",
                               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n");
  // Both later requests wait behind the stuck one. The test expects them all to fail with the
  // timeout message, including the French request.
  auto queued = service->submit(ContentKind::Curriculum, "en", kTitleOf10, {"1.0"});
  auto other = service->submit(ContentKind::Curriculum, "fr", kTitleOf10, {"1.0"});
  for (auto* request : {&stuck, &queued, &other}) {
    const auto result = request->get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Content database request timed out");
  }
  EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
  // The next query runs on a freshly started second worker.
  EXPECT_EQ(service->workers_started(), 2);
  // Still one read: the fresh worker reopened the English file the first worker had stored.
  EXPECT_EQ(content_->reads, 1);  // the fresh worker reopened the stored file
}

// Damaged or refused content: each gives its error, never a crash.
struct DamageCase {
  // image rewrites the English image before the manifest records its length and digest. A true
  // tamper_embedded_after_manifest alters the served bytes afterwards, so they no longer match the
  // manifest.
  const char* name;
  std::function<std::string(std::string)> image;  // the English database as shipped
  bool tamper_embedded_after_manifest;            // the embedded bytes differ from the manifest
  const char* message;
  bool stored_file_left;
};

class DamagedContent : public ::testing::TestWithParam<DamageCase> {};

// Only the English image passes through the case's hook; every other locale keeps its built image.
TEST_P(DamagedContent, GivesItsErrorAndKeepsNoBadFile) {
  const DamageCase& c = GetParam();
  auto content = make_fixture_content([&](const std::string& locale, std::string image) {
    return locale == "en" ? c.image(std::move(image)) : image;
  });
  // Flips one bit at byte 4000 after the digest was recorded, so the fetch fails its integrity
  // check.
  if (c.tamper_embedded_after_manifest) content->files[content->pack_path("en")][4000] ^= 0x20;
  TempDir store;
  ContentQueryOptions options;
  options.store_dir = store.path;
  options.sources.embedded = content->reader();
  ContentQueryService service(content->manifest, options);
  auto rows = service.query(ContentKind::Curriculum, "en", kTitleOf10, {"1.0"});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message, c.message);
  EXPECT_EQ(fs::exists(store.path / (content->curriculum("en").name + ".db")), c.stored_file_left);
  // Other databases are unaffected.
  EXPECT_EQ(title_of_10(service, "fr"), "Introduction (fr)");
}

// Writes version as a big-endian 32-bit value into bytes 60 to 63, where the SQLite file header
// keeps the user version; e.g. 2 becomes 0, 0, 0, 2.
std::string with_user_version(std::string image, uint32_t version) {
  for (int i = 0; i < 4; ++i) image[60 + i] = static_cast<char>((version >> (24 - 8 * i)) & 0xff);
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Curriculum, DamagedContent,
    ::testing::Values(
        DamageCase{"user_version_2", [](std::string image) { return with_user_version(std::move(image), 2); }, false,
                   "Invalid content database", false},
        DamageCase{"not_a_database", [](std::string) { return std::string(16384, 'x'); }, false, "Invalid content database",
                   false},
        DamageCase{"damaged_pages",
                   [](std::string image) {
                     // Overwrites every 97th byte from offset 8192 on, keeping the file header and
                     // the first pages intact.
                     for (size_t i = 8192; i < image.size(); i += 97) image[i] = static_cast<char>(0xA5);
                     return image;
                   },
                   false, "Invalid content database", false},
        DamageCase{"embedded_copy_differs_from_manifest", [](std::string image) { return image; }, true,
                   "Content download failed its integrity check", false}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Calls the free fetch function directly on an embedded asset. The reader must be asked for the
// url without its leading slash. A wrong byte at the same length, an extra byte and a missing file
// each fail; with no reader at all the result is the 404 failure.
TEST(ContentFiles, FetchVerifiesLengthAndDigest) {
  ContentAsset asset;
  asset.name = "lm-curriculum-en-v1";
  asset.url = "/assets/databases/lm-curriculum-en-v1SQLite.db";
  asset.embedded = true;
  asset.bytes = 3;
  asset.sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // "abc"
  // Builds sources whose reader checks the requested path and returns the given bytes.
  const auto serve = [](std::optional<std::string> bytes) {
    return ContentSources{[bytes](std::string_view path) -> std::optional<std::string> {
      EXPECT_EQ(path, "assets/databases/lm-curriculum-en-v1SQLite.db");
      return bytes;
    }};
  };
  const struct {
    std::optional<std::string> bytes;
    const char* message;
  } cases[] = {{"abc", nullptr},
               {"abd", "Content download failed its integrity check"},
               {"abcd", "Content download failed its integrity check"},
               {std::nullopt, "Content download failed (404)"}};
  for (const auto& c : cases) {
    auto fetched = fetch_content_asset(asset, serve(c.bytes));
    if (!c.message) {
      ASSERT_TRUE(fetched);
      EXPECT_EQ(fetched.value(), "abc");
    } else {
      ASSERT_FALSE(fetched);
      EXPECT_EQ(fetched.error().message, c.message);
    }
  }
  EXPECT_EQ(fetch_content_asset(asset, ContentSources{}).error().message, "Content download failed (404)");
}

// The search file is hosted, not embedded, so without a configured content host the query fails
// with that reason, while curriculum queries keep working.
TEST_F(ContentStore, DictionaryFilesNotYetShippedFailPlainly) {
  auto service = make_service();
  auto rows = service->query(ContentKind::DictionarySearch, "en", "SELECT 1");
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message, "Content download failed (no content host is configured)");
  EXPECT_EQ(title_of_10(*service, "en"), "Introduction");
}

}  // namespace
