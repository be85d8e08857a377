// Files of the content host: the download cache, verification of downloads
// and cached copies, replacement of older versions, shared downloads, and a
// dictionary search file turned into a stored database by the query worker.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "content_fixture.h"
#include "core/content/content_download.h"
#include "core/content/content_query.h"

using namespace lomaru;
using namespace lomaru::content;
using namespace lomaru::content::testing;
namespace fs = std::filesystem;

namespace {

// Every fake address is this origin followed by an asset path. A request matches a served answer
// only if the fetcher puts the same origin in front of the asset's url.
constexpr const char* kHost = "https://content.example.test";

// A content host in memory: answers per address, counts downloads.
struct FakeHost {
  // Guards answers, requests and hold. The download lambda keeps it locked except while it waits
  // on released, which unlocks it so other callers can record their requests and release() can
  // clear hold.
  std::mutex mutex;
  // Keyed by full address (origin + path). insert_or_assign lets a later serve or fail replace an
  // earlier answer for the same address.
  std::map<std::string, Result<DownloadResponse>> answers;
  // Each download call is recorded before it waits on hold, so downloads() counts a download from
  // the moment it starts, even one still held.
  std::vector<DownloadRequest> requests;
  // While set, downloads wait until it is cleared.
  bool hold = false;
  // Signalled by release(); waiting downloads recheck hold through the wait predicate, so a
  // spurious wake-up does not let them through.
  std::condition_variable released;

  // The body is served as given, whether it is right, wrong or cut short; checking it against the
  // asset's length and digest is left to the fetcher. The status defaults to 200.
  void serve(const std::string& path, std::string body, int status = 200) {
    std::lock_guard lock(mutex);
    answers.insert_or_assign(kHost + path, Result<DownloadResponse>(DownloadResponse{status, std::move(body)}));
  }
  // Makes the download itself fail instead of answering with a status. The test expects the
  // fetcher to pass this message through unchanged.
  void fail(const std::string& path, std::string message) {
    std::lock_guard lock(mutex);
    answers.insert_or_assign(kHost + path, Result<DownloadResponse>(Error{"unavailable", std::move(message)}));
  }
  size_t downloads() {
    std::lock_guard lock(mutex);
    return requests.size();
  }
  void release() {
    std::lock_guard lock(mutex);
    hold = false;
    released.notify_all();
  }
  // The returned function captures this, so the FakeHost must outlive every ContentSources and
  // fetcher that holds it.
  ContentDownloader downloader() {
    return [this](const DownloadRequest& request) -> Result<DownloadResponse> {
      std::unique_lock lock(mutex);
      requests.push_back(request);
      // With hold false the predicate passes at once. Otherwise the call sleeps with the mutex
      // released until release() clears hold.
      released.wait(lock, [this] { return !hold; });
      const auto it = answers.find(request.url);
      // An address that was never served gets a 404 response, not an Error, which the "missing"
      // case expects as "Content download failed (404)".
      if (it == answers.end()) return DownloadResponse{404, "not here"};
      return it->second;
    };
  }
};

// Example: kind "details-a-", locale "en", version "v2" gives name "lm-dictionary-details-a-en-v2"
// and url "/content/dictionaries/lm-dictionary-details-a-en-v2.json". Length and digest come from
// the given bytes, so only those exact bytes pass verification.
ContentAsset hosted_asset(const std::string& kind, const std::string& locale, const std::string& version,
                          const std::string& bytes) {
  ContentAsset asset;
  asset.name = "lm-dictionary-" + kind + locale + "-" + version;
  asset.version = version;
  asset.locale = locale;
  asset.url = "/content/dictionaries/" + asset.name + ".json";
  asset.bytes = bytes.size();
  asset.sha256 = sha256_hex(bytes);
  return asset;
}

// Reads the whole file as binary; a file that cannot be opened yields an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary folder and a fresh fake host.
class HostedFiles : public ::testing::Test {
 protected:
  // Each call makes new sources that share host_ and the same cache folder, so two fetchers built
  // from it act like two runs of the program over one disk.
  ContentSources sources() {
    ContentSources out;
    out.content_host = kHost;
    out.download = host_.downloader();
    out.download_cache_dir = dir_.path / "downloads";
    return out;
  }
  // The full address, which the tests use as the key when they read the download cache.
  std::string address(const ContentAsset& asset) { return kHost + asset.url; }

  TempDir dir_;
  FakeHost host_;
  const std::string shard_ = R"({"entries":{"e1":{"word":"น้ำ"}}})";
  // Describes shard_ exactly, so a download of shard_ passes verification.
  ContentAsset asset_ = hosted_asset("details-a-", "en", "v2", shard_);
};

TEST_F(HostedFiles, AFileIsDownloadedOnceAndThenReadFromTheCache) {
  host_.serve(asset_.url, shard_);
  {
    ContentFetcher fetcher(sources());
    auto first = fetcher.fetch(asset_);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first.value(), shard_);
  }
  // The first fetcher has gone out of scope here, so anything it kept in memory is gone; only the
  // cache on disk carries over.
  ASSERT_EQ(host_.downloads(), 1u);
  EXPECT_EQ(host_.requests[0].url, "https://content.example.test/content/dictionaries/lm-dictionary-details-a-en-v2.json");
  // The test expects a 60-second limit and a byte limit equal to the asset's declared length, here
  // shard_.size().
  EXPECT_EQ(host_.requests[0].time_limit, std::chrono::milliseconds(60000));
  EXPECT_EQ(host_.requests[0].max_bytes, shard_.size());

  // Another run of the program reads the kept copy.
  ContentFetcher again(sources());
  auto second = again.fetch(asset_);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), shard_);
  // Still one download: the second fetcher's result came from the cached copy.
  EXPECT_EQ(host_.downloads(), 1u);
  EXPECT_EQ(ContentDownloadCache(dir_.path / "downloads").addresses(), std::vector<std::string>{address(asset_)});
}

// Each case names how the host answers, an optional change to sources or asset, the expected
// message, and how many downloads the host should see. A count of 0 means the fetcher must refuse
// before it asks the host.
TEST_F(HostedFiles, FailuresSayWhatHappenedAndKeepNothing) {
  const struct {
    const char* name;
    std::function<void(FakeHost&, const ContentAsset&)> answer;
    std::function<void(ContentSources&, ContentAsset&)> setup;
    const char* message;
    size_t downloads;
  } cases[] = {
      {"status", [](FakeHost& h, const ContentAsset& a) { h.serve(a.url, "busy", 503); }, {}, "Content download failed (503)", 1},
      {"missing", [](FakeHost&, const ContentAsset&) {}, {}, "Content download failed (404)", 1},
      {"wrong bytes", [](FakeHost& h, const ContentAsset& a) { h.serve(a.url, "{\"entries\":{}}"); }, {},
       "Content download failed its integrity check", 1},
      {"cut short", [this](FakeHost& h, const ContentAsset& a) { h.serve(a.url, shard_.substr(0, 10)); }, {},
       "Content download failed its integrity check", 1},
      {"no answer", [](FakeHost& h, const ContentAsset& a) { h.fail(a.url, "Content download failed (Timeout was reached)"); },
       {}, "Content download failed (Timeout was reached)", 1},
      {"no host", [](FakeHost& h, const ContentAsset& a) { h.serve(a.url, "x"); },
       [](ContentSources& s, ContentAsset&) { s.content_host.clear(); },
       "Content download failed (no content host is configured)", 0},
      {"not published", [](FakeHost& h, const ContentAsset& a) { h.serve(a.url, ""); },
       [](ContentSources&, ContentAsset& a) {
         // An asset with zero length and no digest is expected to count as not yet published and
         // to be refused without a download, even though the host serves an empty body.
         a.bytes = 0;
         a.sha256.clear();
       },
       "Content download failed (the file is not published yet)", 0},
  };
  // Each case gets its own folder and host, so downloads and cache contents from one case cannot
  // leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeHost host;
    ContentSources s;
    s.content_host = kHost;
    s.download = host.downloader();
    s.download_cache_dir = dir.path;
    ContentAsset asset = asset_;
    // Setup runs before answer, so the answer is registered for the asset as changed.
    if (c.setup) c.setup(s, asset);
    c.answer(host, asset);
    ContentFetcher fetcher(s);
    auto fetched = fetcher.fetch(asset);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, c.message);
    EXPECT_EQ(host.downloads(), c.downloads);
    // Whatever the failure, nothing may be left in the download cache.
    EXPECT_TRUE(ContentDownloadCache(dir.path).addresses().empty());
  }
}

TEST_F(HostedFiles, ADamagedCachedCopyIsDroppedAndDownloadedAfresh) {
  host_.serve(asset_.url, shard_);
  ContentDownloadCache cache(dir_.path / "downloads");
  ASSERT_TRUE(cache.open());
  std::string damaged = shard_;
  // Flipping the low bit of one byte keeps the length, so only the digest check can catch the
  // damage.
  damaged[5] ^= 0x01;
  ASSERT_TRUE(cache.put(address(asset_), damaged));

  ContentFetcher fetcher(sources());
  auto fetched = fetcher.fetch(asset_);
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(fetched.value(), shard_);
  EXPECT_EQ(host_.downloads(), 1u);
  // The damaged entry has been overwritten with the verified download.
  EXPECT_EQ(cache.get(address(asset_)), shard_);
}

// old_version shares asset_'s name up to the version ("lm-dictionary-details-a-en-"). other_shard
// differs in the shard letter and other_locale in the locale. Only old_version is expected to go
// once v2 is fetched.
TEST_F(HostedFiles, ANewVersionReplacesTheCachedOlderOnesOfThatFileOnly) {
  ContentDownloadCache cache(dir_.path / "downloads");
  ASSERT_TRUE(cache.open());
  const ContentAsset old_version = hosted_asset("details-a-", "en", "v1", "old");
  const ContentAsset other_shard = hosted_asset("details-b-", "en", "v1", "other");
  const ContentAsset other_locale = hosted_asset("details-a-", "fr", "v1", "autre");
  // The cached bytes "x" do not match these assets' digests. That does not matter, because the
  // test only lists the entries and never fetches them.
  for (const auto* asset : {&old_version, &other_shard, &other_locale}) ASSERT_TRUE(cache.put(address(*asset), "x"));

  host_.serve(asset_.url, shard_);
  ContentFetcher fetcher(sources());
  ASSERT_TRUE(fetcher.fetch(asset_));
  auto kept = cache.addresses();
  // Both lists are sorted, so the check does not depend on the order in which addresses() returns
  // entries.
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> expected = {address(asset_), address(other_shard), address(other_locale)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
}

TEST_F(HostedFiles, ConcurrentFetchesOfOneFileShareOneDownload) {
  host_.serve(asset_.url, shard_);
  // Set before any thread starts, so the first download blocks inside the fake host until
  // release().
  host_.hold = true;
  ContentFetcher fetcher(sources());
  std::vector<std::thread> callers;
  std::vector<std::string> got(4);
  for (size_t i = 0; i < got.size(); ++i) {
    // Each thread writes only its own slot of got. Threads are joined before got is read, so no
    // lock is needed.
    callers.emplace_back([&, i] {
      auto fetched = fetcher.fetch(asset_);
      got[i] = fetched ? fetched.value() : fetched.error().message;
    });
  }
  // Wait until the first download is under way, give the others time to join it.
  while (host_.downloads() == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  host_.release();
  for (auto& caller : callers) caller.join();
  for (const auto& bytes : got) EXPECT_EQ(bytes, shard_);
  // Each call into the fake host is recorded, so one download means the other three callers waited
  // for the first one's result.
  EXPECT_EQ(host_.downloads(), 1u);
}

TEST(ContentHost, OnlyHttpsOriginsOrLoopbackHttp) {
  const struct {
    const char* text;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://content.example.test", "https://content.example.test"},
      {"https://content.example.test:8443/", "https://content.example.test:8443"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"http://localhost", "http://localhost"},
      {"http://content.example.test", std::nullopt},
      {"https://content.example.test/files", std::nullopt},
      {"https://user@content.example.test", std::nullopt},
      {"https://content.example.test?x=1", std::nullopt},
      {"ftp://content.example.test", std::nullopt},
      {"file:///etc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(content_host_origin(c.text), c.origin) << c.text;
}

// --- the dictionary search file through the query worker ---

// Stands in for the search-file conversion: {"words": [...]} becomes a
// database with a table `entries(word)` and user version 1.
struct SearchFileConverter {
  // Atomic because the conversion can run on the query worker's thread while the test thread reads
  // the count.
  std::atomic<int> conversions{0};
  // Parses {"words": [...]}, builds an in-memory SQLite database with user version 1 and one row
  // per word, then serializes the "main" schema into a byte string. Each call increments
  // conversions, which the tests use to tell a rebuild from a reopen.
  std::function<Result<std::string>(std::string_view)> function() {
    return [this](std::string_view bytes) -> Result<std::string> {
      ++conversions;
      const Json file = Json::parse(bytes);
      sqlite3* db = nullptr;
      sqlite3_open(":memory:", &db);
      sqlite3_exec(db, "PRAGMA user_version = 1; CREATE TABLE entries (word TEXT NOT NULL)", nullptr, nullptr, nullptr);
      for (const auto& word : file.at("words")) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO entries VALUES (?)", -1, &insert, nullptr);
        const std::string text = word.get<std::string>();
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
      }
      sqlite3_int64 size = 0;
      // With flags 0, sqlite3_serialize returns a fresh copy allocated by SQLite; it is copied
      // into out before being released with sqlite3_free.
      unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
      std::string out(reinterpret_cast<const char*>(image), static_cast<size_t>(size));
      sqlite3_free(image);
      sqlite3_close(db);
      return out;
    };
  }
};

class DictionarySearchFile : public ::testing::Test {
 protected:
  // Gives the fixture manifest's English search asset the length and digest of search_file_ and
  // serves those bytes, so the first query can download and verify it.
  void SetUp() override {
    content_ = make_fixture_content();
    // The manifest lists the dictionary files; this one has arrived.
    ContentAsset& search = content_->manifest.dictionary_search.at("en");
    search.bytes = search_file_.size();
    search.sha256 = sha256_hex(search_file_);
    host_.serve(search.url, search_file_);
  }
  // The built databases go under content/ and downloads under downloads/, so the tests can damage
  // one while keeping the other. search_file_to_database is the converter above, so conversions
  // can be counted.
  std::unique_ptr<ContentQueryService> make_service() {
    ContentQueryOptions options;
    options.store_dir = dir_.path / "content";
    options.sources.embedded = content_->reader();
    options.sources.content_host = kHost;
    options.sources.download = host_.downloader();
    options.sources.download_cache_dir = dir_.path / "downloads";
    options.search_file_to_database = converter_.function();
    return std::make_unique<ContentQueryService>(content_->manifest, options);
  }
  std::vector<std::string> words(ContentQueryService& service) {
    // Asks for "th", which the tests expect to be answered from the English search file set up in
    // SetUp.
    auto rows = service.query(ContentKind::DictionarySearch, "th", "SELECT word FROM entries ORDER BY word");
    // A failure becomes a one-item list holding the message, so a comparison with sorted_ prints
    // what went wrong.
    if (!rows) return {"error: " + rows.error().message};
    std::vector<std::string> out;
    for (const auto& row : rows.value()) out.push_back(row.at("word"));
    return out;
  }
  // The stored database is named after the search asset plus ".db".
  fs::path stored() const { return dir_.path / "content" / (content_->manifest.dictionary_search.at("en").name + ".db"); }

  TempDir dir_;
  FakeHost host_;
  SearchFileConverter converter_;
  std::unique_ptr<FixtureContent> content_;
  const std::string search_file_ = R"({"words":["น้ำ","ข้าว","กิน"]})";
  // The order that ORDER BY word returns for search_file_'s words.
  const std::vector<std::string> sorted_ = {"กิน", "ข้าว", "น้ำ"};
};

TEST_F(DictionarySearchFile, IsDownloadedBuiltAndStoredOnce) {
  {
    auto service = make_service();
    EXPECT_EQ(words(*service), sorted_);
  }
  // Checked after the service is destroyed, so the stored file is already on disk.
  EXPECT_EQ(host_.downloads(), 1u);
  EXPECT_EQ(converter_.conversions, 1);
  EXPECT_TRUE(fs::exists(stored()));

  // A restart opens the stored database: no download, no conversion.
  {
    auto service = make_service();
    EXPECT_EQ(words(*service), sorted_);
  }
  // The restart reopened the stored database, so the converter did not run again.
  EXPECT_EQ(converter_.conversions, 1);

  // A damaged stored database is built again from the kept download.
  std::string bytes = read_file(stored());
  // Flips one bit 20 bytes before the end, keeping the length, so the stored database no longer
  // verifies.
  bytes[bytes.size() - 20] ^= 0x01;
  std::ofstream(stored(), std::ios::binary | std::ios::trunc) << bytes;
  auto service = make_service();
  EXPECT_EQ(words(*service), sorted_);
  // The download count is unchanged and a second conversion took place: the rebuild used the kept
  // download, not the host.
  EXPECT_EQ(host_.downloads(), 1u);
  EXPECT_EQ(converter_.conversions, 2);
}

// Detail shards are fetched through the service rather than queried. Two fetches with one download
// show that the second came from the shared download cache.
TEST_F(DictionarySearchFile, DetailShardsAreFetchedThroughTheSameCache) {
  const std::string shard = R"({"e1":{"definition":"water"}})";
  ContentAsset& asset = content_->manifest.dictionary_details.at("en").at("a");
  asset.bytes = shard.size();
  asset.sha256 = sha256_hex(shard);
  host_.serve(asset.url, shard);
  auto service = make_service();
  for (int i = 0; i < 2; ++i) {
    auto fetched = service->fetch_content_asset(asset);
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(fetched.value(), shard);
  }
  EXPECT_EQ(host_.downloads(), 1u);
  // Still unpublished shards fail plainly without a download.
  auto unpublished = service->fetch_content_asset(content_->manifest.dictionary_details.at("en").at("b"));
  ASSERT_FALSE(unpublished);
  EXPECT_EQ(unpublished.error().message, "Content download failed (the file is not published yet)");
  EXPECT_EQ(host_.downloads(), 1u);
}

// --- room in the database file store ---

TEST(ContentFileStoreRoom, StartsWithRoomForSixAndGrowsOnRequest) {
  TempDir dir;
  ContentFileStore store(dir.path);
  ASSERT_TRUE(store.prepare());
  // A freshly prepared store has room for six files.
  EXPECT_EQ(store.capacity(), 6u);
  // Makes distinct assets "lm-curriculum-l<i>-v1", each describing the one-byte content "x".
  const auto asset = [](int i) {
    ContentAsset a;
    a.name = "lm-curriculum-l" + std::to_string(i) + "-v1";
    a.version = "v1";
    a.bytes = 1;
    a.sha256 = sha256_hex("x");
    return a;
  };
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(store.store(asset(i), "x")) << i;
  // A seventh distinct file is refused by name while all six places are taken.
  auto refused = store.store(asset(6), "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "The content file store has no room for lm-curriculum-l6-v1.");
  // Reusing asset(0)'s name takes no new place, so it succeeds even with the store full.
  EXPECT_TRUE(store.store(asset(0), "x"));  // replacing a stored file needs no new room
  // Six stored plus two asks for room for eight.
  store.reserve_capacity(store.stored_file_count() + 2);
  EXPECT_EQ(store.capacity(), 8u);
  EXPECT_TRUE(store.store(asset(6), "x"));
  EXPECT_TRUE(store.holds_verified(asset(6)));
  EXPECT_EQ(store.stored_file_count(), 7u);
}

// Nine different curriculum databases go through one service, three more than the store's first
// room for six.
TEST(ContentFileStoreRoom, TheWorkerMakesRoomForEveryDatabaseItOpens) {
  auto content = make_fixture_content();
  TempDir dir;
  ContentQueryOptions options;
  options.store_dir = dir.path;
  options.sources.embedded = content->reader();
  ContentQueryService service(content->manifest, options);
  const std::vector<std::string> locales = {"en", "fr", "de-DE", "ja-JP", "ko-KR", "ru-RU", "vi-VN", "zh-CN", "zh-TW"};
  for (const auto& locale : locales) {
    auto rows = service.query(ContentKind::Curriculum, locale, "SELECT count(*) AS n FROM lessons");
    ASSERT_TRUE(rows) << locale << ": " << rows.error().message;
  }
  // Every one of the nine is kept, past the first room for six.
  for (const auto& locale : locales) EXPECT_TRUE(fs::exists(dir.path / (content->curriculum(locale).name + ".db"))) << locale;
  // Nine reads: each embedded database was read exactly once, so none was fetched twice to make
  // room.
  EXPECT_EQ(content->reads, static_cast<int>(locales.size()));
}

}  // namespace

namespace {

// For each of the 13 curriculum locales: the full dictionary is embedded only for "en" and hosted
// under /content/dictionaries/ otherwise. The search file's url is built from its name. There are
// 16 detail shards, and name_before_version() drops only the trailing version from a shard's name.
TEST(CompiledManifest, ListsEveryDictionaryFileOfEveryLocale) {
  const ContentManifest& manifest = compiled_manifest();
  ASSERT_EQ(manifest.curriculum.size(), 13u);
  for (const auto& [locale, _] : manifest.curriculum) {
    SCOPED_TRACE(locale);
    const ContentAsset& full = manifest.dictionary.at(locale);
    EXPECT_EQ(full.embedded, locale == "en");
    EXPECT_EQ(full.url.starts_with("/content/dictionaries/"), locale != "en");
    const ContentAsset& search = manifest.dictionary_search.at(locale);
    EXPECT_EQ(search.format, "dictionary-search-json");
    EXPECT_EQ(search.url, "/content/dictionaries/" + search.name + ".json");
    const auto& shards = manifest.dictionary_details.at(locale);
    ASSERT_EQ(shards.size(), 16u);
    EXPECT_EQ(shards.at("f").name, "lm-dictionary-details-f-" + locale + "-" + search.version);
    EXPECT_EQ(shards.at("f").name_before_version(), "lm-dictionary-details-f-" + locale + "-");
  }
}

}  // namespace
