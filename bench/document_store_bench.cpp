// The document store's core paths: one-document reads and writes (with both
// durability settings), a ten-document transaction, and queries over a
// collection of 10 000 documents with and without an index.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/store/document_store.h"
#include "core/base/random.h"

using namespace lomaru;
using namespace lomaru::app;

namespace {

class Scratch {
 public:
  Scratch() : path_(std::filesystem::temp_directory_path() / ("lomaru-bench-" + random_hex(6))) {
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::shared_ptr<DocumentStore> open(const Scratch& dir, DocumentStoreOptions::Sync sync) {
  DocumentStoreOptions options;
  options.sync = sync;
  return DocumentStore::open(dir.path() / "documents.sqlite3", options).value();
}

DocumentStoreOptions::Sync sync_of(const benchmark::State& state) {
  return state.range(0) ? DocumentStoreOptions::Sync::Full : DocumentStoreOptions::Sync::Normal;
}

// About the size of a learner's profile document.
Json profile(int i) {
  Json weekly = Json::object();
  for (int w = 1; w <= 20; ++w) weekly["2026-" + std::to_string(w)] = i * w;
  Json review = Json::object();
  for (int r = 0; r < 40; ++r) review["คำ" + std::to_string(r)] = {{"streak", r % 4}, {"due", timestamp_value(r)}};
  return {{"displayName", "Learner " + std::to_string(i)},
          {"totalPoints", i},
          {"room", "room-" + std::to_string(i % 50)},
          {"weeklyPoints", weekly},
          {"reviewSchedule", review}};
}

void BM_ReadDocument(benchmark::State& state) {
  Scratch dir;
  auto store = open(dir, DocumentStoreOptions::Sync::Normal);
  for (int i = 0; i < 1000; ++i) (void)store->set("users/u" + std::to_string(i), profile(i));
  int i = 0;
  for (auto _ : state) {
    auto doc = store->get("users/u" + std::to_string(i++ % 1000));
    benchmark::DoNotOptimize(doc);
  }
  state.SetLabel("profile-sized document");
}
BENCHMARK(BM_ReadDocument);

void BM_WriteDocument(benchmark::State& state) {
  Scratch dir;
  auto store = open(dir, sync_of(state));
  int i = 0;
  for (auto _ : state) {
    auto done = store->set("users/u" + std::to_string(i % 1000), profile(i));
    ++i;
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_WriteDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_IncrementField(benchmark::State& state) {
  Scratch dir;
  auto store = open(dir, sync_of(state));
  (void)store->set("users/u", profile(1));
  for (auto _ : state) {
    auto done = store->update("users/u", {{"totalPoints", field_value::increment(int64_t{1})},
                                          {FieldPath::of({"weeklyPoints", "2026-7"}), field_value::increment(int64_t{1})}});
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_IncrementField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TenDocumentTransaction(benchmark::State& state) {
  Scratch dir;
  auto store = open(dir, sync_of(state));
  for (int i = 0; i < 10; ++i) (void)store->set("users/u/toolProgress/t" + std::to_string(i), {{"n", 0}});
  for (auto _ : state) {
    auto done = store->run_transaction([](Transaction& tx) -> Result<Json> {
      std::vector<int64_t> values;
      for (int i = 0; i < 10; ++i) {
        auto doc = tx.get("users/u/toolProgress/t" + std::to_string(i));
        if (!doc) return doc.error();
        values.push_back(doc.value().data["n"].get<int64_t>());
      }
      for (int i = 0; i < 10; ++i) tx.set("users/u/toolProgress/t" + std::to_string(i), {{"n", values[i] + 1}});
      return Json(true);
    });
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
  state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_TenDocumentTransaction)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 10 000 small documents in one collection; arg 1 declares indexes on the
// queried fields.
std::shared_ptr<DocumentStore> ten_thousand(const Scratch& dir, bool indexed) {
  auto store = open(dir, DocumentStoreOptions::Sync::Normal);
  if (indexed) {
    (void)store->declare_index("public_profiles", "room");
    (void)store->declare_index("public_profiles", "weeklyPoints");
  }
  WriteBatch batch;
  for (int i = 0; i < 10000; ++i) {
    batch.set("public_profiles/p" + std::to_string(i),
              {{"displayName", "Learner " + std::to_string(i)},
               {"room", "room-" + std::to_string(i % 100)},
               {"weeklyPoints", (i * 7919) % 10007},
               {"badges", {"b" + std::to_string(i % 13)}}});
    if (batch.writes().size() == 500) {
      (void)store->commit(batch);
      batch = WriteBatch();
    }
  }
  return store;
}

void BM_QueryEquality10k(benchmark::State& state) {
  Scratch dir;
  auto store = ten_thousand(dir, state.range(0));
  size_t found = 0;
  for (auto _ : state) {
    auto r = store->query(Query::collection_of("public_profiles").where("room", "==", "room-42"));
    found = r.value().size();
  }
  state.SetLabel(std::string(state.range(0) ? "indexed" : "scan") + ", " + std::to_string(found) + " found");
}
BENCHMARK(BM_QueryEquality10k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_QueryTopFifty10k(benchmark::State& state) {
  Scratch dir;
  auto store = ten_thousand(dir, state.range(0));
  for (auto _ : state) {
    auto r = store->query(
        Query::collection_of("public_profiles").order_by("weeklyPoints", Direction::Descending).limit_to(50));
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(state.range(0) ? "indexed" : "scan and sort");
}
BENCHMARK(BM_QueryTopFifty10k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_QueryRangeAndArray10k(benchmark::State& state) {
  Scratch dir;
  auto store = ten_thousand(dir, false);
  for (auto _ : state) {
    auto r = store->query(Query::collection_of("public_profiles")
                              .where("weeklyPoints", ">=", 9000)
                              .where("badges", "array-contains", "b3")
                              .order_by("weeklyPoints"));
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel("scan, two filters, ordered");
}
BENCHMARK(BM_QueryRangeAndArray10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
