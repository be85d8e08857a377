#include "core/content/content_query.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/base/log.h"
#include "core/base/sqlite.h"

namespace lomaru::content {

namespace detail {

using SteadyClock = std::chrono::steady_clock;

struct Request {
  uint64_t id = 0;
  ContentAsset asset;
  std::string sql;
  std::vector<Json> values;
  std::promise<Result<ContentRows>> promise;
  SteadyClock::time_point deadline;
};

struct OpenDatabase {
  std::string name;
  std::unique_ptr<sqlite::Connection> db;
};

// Thrown inside the worker when a reply cannot be formed.
struct UnreadableReply : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Result<ContentRows> ready_error(const std::string& code, const std::string& message) { return Error{code, message}; }

std::shared_future<Result<ContentRows>> failed(const std::string& code, const std::string& message) {
  std::promise<Result<ContentRows>> promise;
  promise.set_value(ready_error(code, message));
  return promise.get_future().share();
}

// One query worker: its queue (guarded by the service's mutex) and, owned by
// its thread alone, the open-database table.
struct QueryWorker {
  std::deque<std::shared_ptr<Request>> queue;
  bool retired = false;
  std::condition_variable wake;
  std::thread thread;
  std::atomic<bool> exited{false};

  // The connection running a statement, so that a reset can interrupt it.
  std::mutex active_mutex;
  sqlite::Connection* active = nullptr;

  std::list<OpenDatabase> open;  // most recently used first
  bool store_prepared = false;
  std::optional<ContentFileStore> store;

  void set_active(sqlite::Connection* db) {
    std::lock_guard lock(active_mutex);
    active = db;
  }
  void interrupt() {
    std::lock_guard lock(active_mutex);
    if (active) active->interrupt();
  }
};

}  // namespace detail

using namespace detail;

struct ContentQueryService::State {
  const ContentManifest& manifest;
  ContentQueryOptions options;

  std::mutex mutex;
  std::shared_ptr<QueryWorker> worker;
  std::vector<std::shared_ptr<QueryWorker>> retired;
  std::map<uint64_t, std::shared_ptr<Request>> pending;  // the current worker's requests
  uint64_t next_id = 1;
  int workers_started = 0;
  bool stopping = false;
  std::thread watchdog;
  std::condition_variable watchdog_wake;

  ContentFetcher fetcher;

  State(const ContentManifest& m, ContentQueryOptions o) : manifest(m), options(std::move(o)), fetcher(options.sources) {}

  // Retires `from` (if it is still the current worker) and rejects every pending
  // request with `message`. Call with `mutex` held.
  void reset(const std::shared_ptr<QueryWorker>& from, const std::string& code, const std::string& message) {
    if (!from || worker != from) return;
    from->retired = true;
    from->queue.clear();
    from->wake.notify_all();
    from->interrupt();
    retired.push_back(from);
    worker.reset();
    for (auto& [_, request] : pending) request->promise.set_value(ready_error(code, message));
    pending.clear();
    // Workers that have finished can be joined now.
    std::erase_if(retired, [](const std::shared_ptr<QueryWorker>& w) {
      if (!w->exited.load() || !w->thread.joinable()) return false;
      w->thread.join();
      return true;
    });
  }

  void run_watchdog() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (pending.empty()) {
        watchdog_wake.wait(lock);
        continue;
      }
      // Deadlines grow with the request id, so the oldest pending one is first.
      const auto deadline = pending.begin()->second->deadline;
      if (SteadyClock::now() >= deadline) {
        log::warn(kRequestTimedOut);
        reset(worker, "deadline-exceeded", kRequestTimedOut);
        continue;
      }
      watchdog_wake.wait_until(lock, deadline);
    }
  }

  void run_worker(const std::shared_ptr<QueryWorker>& self) {
    for (;;) {
      std::shared_ptr<Request> request;
      {
        std::unique_lock lock(mutex);
        self->wake.wait(lock, [&] { return self->retired || !self->queue.empty(); });
        if (self->retired) break;
        request = self->queue.front();
        self->queue.pop_front();
      }
      Result<ContentRows> result = ready_error("internal", kCouldNotStart);
      std::optional<std::string> reset_message;
      try {
        result = execute(*self, *request);
      } catch (const UnreadableReply&) {
        reset_message = kUnreadableReply;
      } catch (const std::exception& e) {
        log::error(std::string("content worker: ") + e.what());
        reset_message = kCouldNotStart;
      }
      std::lock_guard lock(mutex);
      if (reset_message) {
        reset(self, "internal", *reset_message);
        break;
      }
      // A reply for a request no longer pending (timed out) is ignored.
      if (const auto it = pending.find(request->id); it != pending.end() && it->second == request) {
        pending.erase(it);
        request->promise.set_value(std::move(result));
      }
    }
    self->set_active(nullptr);
    self->open.clear();
    self->exited = true;
  }

  Result<std::string> obtain_bytes(const ContentAsset& asset) {
    auto bytes = fetcher.fetch(asset);
    if (!bytes || !asset.format || *asset.format != "dictionary-search-json") return bytes;
    if (!options.search_file_to_database) return Error{"unavailable", "The dictionary search file cannot be opened yet."};
    return options.search_file_to_database(bytes.value());
  }

  Result<sqlite::Connection*> open_database(QueryWorker& self, const ContentAsset& asset) {
    for (auto it = self.open.begin(); it != self.open.end(); ++it) {
      if (it->name == asset.name) {
        self.open.splice(self.open.begin(), self.open, it);
        return self.open.front().db.get();
      }
    }
    if (!self.store_prepared) {
      self.store_prepared = true;
      if (!options.store_dir.empty()) {
        self.store.emplace(options.store_dir);
        if (!self.store->prepare(ContentFileStore::kInitialCapacity)) {
          log::warn("content: the database file store cannot be used; databases are opened in memory");
          self.store.reset();
        }
      }
    }
    while (self.open.size() >= std::max<size_t>(1, options.max_open_databases)) self.open.pop_back();

    Result<std::unique_ptr<sqlite::Connection>> db = Error{"unavailable", "Cannot open content database"};
    bool stored = false;
    if (self.store) {
      self.store->remove_other_versions(asset);
      // A stored file is used only while it still has the manifest's length and digest.
      if (!self.store->holds_verified(asset)) {
        self.store->remove(asset);
        // Room for every stored file and two more, as the import needs.
        self.store->reserve_capacity(self.store->stored_file_count() + 2);
        auto bytes = obtain_bytes(asset);
        if (!bytes) return bytes.error();
        if (self.store->store(asset, bytes.value())) stored = true;
        else db = sqlite::Connection::from_image(bytes.value(), "The content database");
      } else {
        stored = true;
      }
      if (stored)
        db = sqlite::Connection::open(self.store->path_for(asset),
                                      sqlite::OpenOptions{.read_only = true, .subject = "The content database"});
    } else {
      auto bytes = obtain_bytes(asset);
      if (!bytes) return bytes.error();
      db = sqlite::Connection::from_image(bytes.value(), "The content database");
    }
    if (!db) return Error{"unavailable", "Cannot open content database (" + db.error().message + ")"};
    if (!passes_checks(*db.value())) {
      db.value().reset();
      if (stored) self.store->remove(asset);
      return Error{"data-loss", kInvalidDatabase};
    }
    (void)db.value()->exec("PRAGMA query_only = ON");
    self.open.push_front({asset.name, std::move(db).value()});
    return self.open.front().db.get();
  }

  // PRAGMA user_version must be the manifest's and PRAGMA quick_check "ok".
  bool passes_checks(sqlite::Connection& db) const {
    const auto single = [&db](const char* sql) -> std::optional<std::string> {
      auto value = db.single_text(sql);
      return value ? value.value() : std::nullopt;
    };
    return single("PRAGMA user_version") == std::to_string(manifest.schema_version) &&
           single("PRAGMA quick_check") == "ok";
  }

  Result<ContentRows> execute(QueryWorker& self, const Request& request) {
    auto opened = open_database(self, request.asset);
    if (!opened) return opened.error();
    sqlite::Connection& db = *opened.value();
    self.set_active(&db);
    struct ClearActive {
      QueryWorker& w;
      ~ClearActive() { w.set_active(nullptr); }
    } clear{self};

    auto prepared = db.prepare(request.sql);
    if (!prepared) return Error{"sql", sqlite3_errmsg(db.handle())};
    sqlite::Statement& statement = prepared.value();
    for (size_t i = 0; i < request.values.size(); ++i) {
      const Json& value = request.values[i];
      const int index = static_cast<int>(i) + 1;
      if (value.is_string()) statement.bind(index, value.get_ref<const std::string&>());
      else if (value.is_boolean()) statement.bind(index, int64_t{value.get<bool>()});
      else if (value.is_number_integer()) statement.bind(index, value.get<int64_t>());
      else if (value.is_number()) statement.bind(index, value.get<double>());
      else statement.bind_null(index);
    }
    ContentRows rows;
    const int columns = statement.column_count();
    int rc = SQLITE_OK;
    while ((rc = statement.step()) == SQLITE_ROW) {
      try {
        Json row = Json::object();
        for (int c = 0; c < columns; ++c) row[statement.column_name(c)] = statement.value(c);
        rows.push_back(std::move(row));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        throw UnreadableReply(e.what());
      }
    }
    if (rc != SQLITE_DONE) return Error{"sql", sqlite3_errmsg(db.handle())};
    return rows;
  }
};

ContentQueryService::ContentQueryService(const ContentManifest& manifest, ContentQueryOptions options)
    : manifest_(manifest), state_(std::make_shared<State>(manifest, std::move(options))) {}

ContentQueryService::~ContentQueryService() {
  std::vector<std::shared_ptr<QueryWorker>> workers;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->reset(state_->worker, "cancelled", "The content store has stopped.");
    workers = std::move(state_->retired);
    state_->watchdog_wake.notify_all();
  }
  if (state_->watchdog.joinable()) state_->watchdog.join();
  for (auto& worker : workers) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

std::shared_future<Result<ContentRows>> ContentQueryService::submit(ContentKind kind, std::string_view locale,
                                                                    std::string sql, std::vector<Json> values) {
  const ContentAsset* asset = manifest_.find(kind, locale);
  if (!asset) return failed("not-found", "No " + content_kind_code(kind) + " content for " + std::string(locale) + ".");

  State& state = *state_;
  std::lock_guard lock(state.mutex);
  if (state.stopping) return failed("cancelled", "The content store has stopped.");
  try {
    if (!state.watchdog.joinable()) state.watchdog = std::thread([&state] { state.run_watchdog(); });
    if (!state.worker) {
      auto worker = std::make_shared<QueryWorker>();
      worker->thread = std::thread([&state, worker] { state.run_worker(worker); });
      state.worker = std::move(worker);
      ++state.workers_started;
    }
  } catch (const std::system_error& e) {
    log::error(std::string("content: ") + e.what());
    return failed("internal", kCouldNotStart);
  }
  auto request = std::make_shared<Request>();
  request->id = state.next_id++;
  request->asset = *asset;
  request->sql = std::move(sql);
  request->values = std::move(values);
  request->deadline = SteadyClock::now() + state.options.request_limit;
  auto future = request->promise.get_future().share();
  state.pending[request->id] = request;
  state.worker->queue.push_back(std::move(request));
  state.worker->wake.notify_one();
  state.watchdog_wake.notify_all();
  return future;
}

Result<ContentRows> ContentQueryService::query(ContentKind kind, std::string_view locale, std::string sql,
                                               std::vector<Json> values) {
  return submit(kind, locale, std::move(sql), std::move(values)).get();
}

Result<std::string> ContentQueryService::fetch_content_asset(const ContentAsset& asset) {
  return state_->fetcher.fetch(asset);
}

int ContentQueryService::workers_started() const {
  std::lock_guard lock(state_->mutex);
  return state_->workers_started;
}

}  // namespace lomaru::content
