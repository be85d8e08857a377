// Content paths: listing the course from the compiled catalog (no database),
// a cold and a warm lesson load, and a unit load, over the real compiled
// curriculum databases (served from memory as the embedded assets would be).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "core/base/command_registry.h"
#include "core/content/content_commands.h"
#include "core/content/content_runtime.h"

using namespace lomaru;
using namespace lomaru::content;
namespace fs = std::filesystem;

namespace {

// The compiled databases, read once, served like embedded assets.
const std::map<std::string, std::string>& database_files() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(LOMARU_CONTENT_DIR)) {
      std::ifstream in(entry.path(), std::ios::binary);
      out["assets/databases/" + entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return out;
  }();
  return files;
}

EmbeddedAssetReader reader() {
  return [](std::string_view path) -> std::optional<std::string> {
    const auto& files = database_files();
    const auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::random_device random;
    path = fs::temp_directory_path() / ("lomaru-content-bench-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string first_lesson() { return compiled_manifest().lesson_ids.at(0); }

void BM_PlaceholderUnits(benchmark::State& state) {
  const CompiledCatalog& catalog = compiled_catalog();
  for (auto _ : state) benchmark::DoNotOptimize(placeholder_units(catalog, "fr"));
  state.counters["lessons"] = static_cast<double>(catalog.lessons.size());
}
BENCHMARK(BM_PlaceholderUnits)->Unit(benchmark::kMicrosecond);

// The whole command as the home screen calls it: units to JSON, no database.
void BM_UnitsCommand(benchmark::State& state) {
  ContentRuntime runtime({{}, reader(), {}});
  CommandRegistry registry;
  register_content_commands(registry, runtime.curriculum());
  for (auto _ : state) benchmark::DoNotOptimize(registry.invoke("curriculum.units", Json::object()).value().dump());
}
BENCHMARK(BM_UnitsCommand)->Unit(benchmark::kMicrosecond);

// First use on this machine: worker start, embedded bytes verified and stored,
// the database checked and opened, the lesson and the catalog read.
void BM_LessonLoadColdFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<TempDir>();
    auto runtime = std::make_unique<ContentRuntime>(ContentRuntimeOptions{dir->path, reader(), {}});
    state.ResumeTiming();
    auto load = runtime->curriculum().load_lesson_on_demand(first_lesson());
    if (!load || !load.value().lesson) state.SkipWithError("lesson load failed");
    state.PauseTiming();
    runtime.reset();
    dir.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LessonLoadColdFirstUse)->Unit(benchmark::kMillisecond)->Iterations(20);

// A later start: the stored file is verified and opened, nothing is imported.
void BM_LessonLoadColdStored(benchmark::State& state) {
  TempDir dir;
  {
    ContentRuntime warmup({dir.path, reader(), {}});
    (void)warmup.curriculum().load_lesson_on_demand(first_lesson());
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto runtime = std::make_unique<ContentRuntime>(ContentRuntimeOptions{dir.path, reader(), {}});
    state.ResumeTiming();
    auto load = runtime->curriculum().load_lesson_on_demand(first_lesson());
    if (!load || !load.value().lesson) state.SkipWithError("lesson load failed");
    state.PauseTiming();
    runtime.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LessonLoadColdStored)->Unit(benchmark::kMillisecond)->Iterations(20);

// The lesson is already loaded in this language.
void BM_LessonLoadWarm(benchmark::State& state) {
  TempDir dir;
  ContentRuntime runtime({dir.path, reader(), {}});
  (void)runtime.curriculum().load_lesson_on_demand(first_lesson());
  for (auto _ : state) benchmark::DoNotOptimize(runtime.curriculum().load_lesson_on_demand(first_lesson()));
}
BENCHMARK(BM_LessonLoadWarm)->Unit(benchmark::kMicrosecond);

// The database is open but the lesson is not remembered: one query, parse, convert.
void BM_LessonLoadOpenDatabase(benchmark::State& state) {
  TempDir dir;
  ContentRuntime runtime({dir.path, reader(), {}});
  (void)runtime.curriculum().load_catalog_on_demand();
  for (auto _ : state) {
    runtime.lessons().clear_lesson_payload_cache();
    auto payload = runtime.lessons().get_lesson_payload(first_lesson(), "en");
    benchmark::DoNotOptimize(lesson_from_stored(*payload.value(), "en",
                                                [](const std::string& thai) { return vocabulary_audio_url(thai, {}); }));
  }
}
BENCHMARK(BM_LessonLoadOpenDatabase)->Unit(benchmark::kMicrosecond);

// One unit in one query, database open, nothing remembered.
void BM_UnitLoad(benchmark::State& state) {
  TempDir dir;
  ContentRuntime runtime({dir.path, reader(), {}});
  (void)runtime.curriculum().load_catalog_on_demand();
  for (auto _ : state) {
    state.PauseTiming();
    runtime.curriculum().set_language("fr");  // drops every cache; the English database stays open
    runtime.curriculum().set_language("en");
    state.ResumeTiming();
    runtime.curriculum().load_unit_on_demand(1);
    if (!runtime.curriculum().is_unit_loaded(1)) state.SkipWithError("unit load failed");
  }
  state.counters["lessons"] = static_cast<double>(runtime.curriculum().get_unit_lessons(1).size());
}
BENCHMARK(BM_UnitLoad)->Unit(benchmark::kMillisecond);

// A file of the content host already kept in the download cache: read from
// the cache folder and verified (length and SHA-256), as every read of a
// dictionary detail shard is. Sizes: one detail shard (about 1.6 MB) and the
// largest search file (11.2 MB).
void BM_HostedFileFromCache(benchmark::State& state) {
  TempDir dir;
  std::string bytes(static_cast<size_t>(state.range(0)), '\0');
  std::mt19937 random(7);
  for (auto& c : bytes) c = static_cast<char>(random());
  ContentAsset asset;
  asset.name = "lm-dictionary-details-a-en-bench";
  asset.version = "bench";
  asset.url = "/content/dictionaries/" + asset.name + ".json";
  asset.bytes = bytes.size();
  asset.sha256 = sha256_hex(bytes);
  ContentSources sources;
  sources.content_host = "https://content.example.test";
  sources.download_cache_dir = dir.path / "downloads";
  int downloads = 0;
  sources.download = [&](const DownloadRequest&) -> Result<DownloadResponse> {
    ++downloads;
    return DownloadResponse{200, bytes};
  };
  ContentFetcher fetcher(sources);
  if (!fetcher.fetch(asset)) state.SkipWithError("first fetch failed");
  for (auto _ : state) {
    auto fetched = fetcher.fetch(asset);
    if (!fetched) state.SkipWithError("cached fetch failed");
    benchmark::DoNotOptimize(fetched);
  }
  if (downloads != 1) state.SkipWithError("the cache was not used");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HostedFileFromCache)->Arg(1600000)->Arg(11228398)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
