#include "core/store/cloud_store.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "core/store/document_store.h"

namespace lomaru::store {

namespace {

// Scopes set by with_read_scope on this thread, innermost last. The scope is
// per thread so that operations running at the same time on different server
// threads each count under their own label.
thread_local std::vector<std::pair<const CloudStore*, std::string>> scope_overrides;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A transaction view that checks every read and write against the rules.
class CheckedTransaction final : public Transaction {
 public:
  CheckedTransaction(Transaction& inner, const AccessRules& rules, const Caller& caller)
      : inner_(inner), rules_(rules), caller_(caller) {}

  Result<DocumentSnapshot> get(const std::string& path) override {
    if (auto s = rules_.check_document(caller_, Access::Read, path); !s) return s.error();
    return inner_.get(path);
  }
  void set(const std::string& path, Json data, SetOptions options) override {
    if (allowed(path)) inner_.set(path, std::move(data), options);
  }
  void update(const std::string& path, FieldUpdates fields) override {
    if (allowed(path)) inner_.update(path, std::move(fields));
  }
  void remove(const std::string& path) override {
    if (allowed(path)) inner_.remove(path);
  }
  int attempt() const override { return inner_.attempt(); }
  const std::optional<Error>& fault() const { return fault_; }

 private:
  bool allowed(const std::string& path) {
    if (auto s = rules_.check_document(caller_, Access::Write, path); !s) {
      if (!fault_) fault_ = s.error();
      return false;
    }
    return true;
  }

  Transaction& inner_;
  const AccessRules& rules_;
  const Caller& caller_;
  std::optional<Error> fault_;
};

}  // namespace

// ---------------------------------------------------------------- local backend

LocalCloudBackend::LocalCloudBackend(std::shared_ptr<DocumentStore> store, std::shared_ptr<AccessRules> rules)
    : store_(std::move(store)), rules_(std::move(rules)) {}

Result<DocumentSnapshot> LocalCloudBackend::get(const Caller& caller, const std::string& path, Source source) {
  if (auto s = rules_->check_document(caller, Access::Read, path); !s) return s.error();
  auto snap = store_->get(path);
  if (snap) snap.value().from_cache = source == Source::Cache;
  return snap;
}

Result<QuerySnapshot> LocalCloudBackend::query(const Caller& caller, const Query& query, Source source) {
  if (auto s = rules_->check_query(caller, query); !s) return s.error();
  auto result = store_->query(query);
  if (result && source == Source::Cache) {
    result.value().from_cache = true;
    for (auto& d : result.value().documents) d.from_cache = true;
  }
  return result;
}

Result<Unit> LocalCloudBackend::commit(const Caller& caller, const WriteBatch& batch) {
  for (const auto& w : batch.writes())
    if (auto s = rules_->check_document(caller, Access::Write, w.path); !s) return s.error();
  auto done = store_->commit(batch);
  if (!done) return done.error();
  return Unit{};
}

Result<Json> LocalCloudBackend::run_transaction(const Caller& caller, const TransactionFunction& function,
                                                TransactionOptions options) {
  return store_->run_transaction(
      [&](Transaction& tx) -> Result<Json> {
        CheckedTransaction checked(tx, *rules_, caller);
        auto result = function(checked);
        if (result && checked.fault()) return *checked.fault();
        return result;
      },
      options);
}

Result<Subscription> LocalCloudBackend::listen(const Caller& caller, const std::string& path,
                                               DocumentListener listener) {
  if (auto s = rules_->check_document(caller, Access::Read, path); !s) return s.error();
  return store_->listen(path, std::move(listener));
}

Result<Subscription> LocalCloudBackend::listen(const Caller& caller, const Query& query, QueryListener listener) {
  if (auto s = rules_->check_query(caller, query); !s) return s.error();
  return store_->listen(query, std::move(listener));
}

// ---------------------------------------------------------------- read counter

CloudStore::CloudStore(std::shared_ptr<CloudBackend> backend) : backend_(std::move(backend)) {}

CloudStore::ScopeOverride::ScopeOverride(const CloudStore& store, std::string label) {
  scope_overrides.emplace_back(&store, label.empty() ? std::string(kUnscoped) : std::move(label));
}

CloudStore::ScopeOverride::~ScopeOverride() { scope_overrides.pop_back(); }

void CloudStore::Counter::add(double n, const std::string& scope) {
  if (!std::isfinite(n) || n < 1) return;
  const auto reads = static_cast<int64_t>(std::min(n, 9.0e15));
  std::lock_guard lock(mutex);
  total += reads;
  by_scope[scope] += reads;
}

void CloudStore::count(double n, std::optional<std::string> scope) {
  counter_->add(n, scope ? *scope : current_read_scope());
}

int64_t CloudStore::total_reads() const {
  std::lock_guard lock(counter_->mutex);
  return counter_->total;
}

std::map<std::string, int64_t> CloudStore::reads_by_scope() const {
  std::lock_guard lock(counter_->mutex);
  return counter_->by_scope;
}

void CloudStore::reset_reads() {
  std::lock_guard lock(counter_->mutex);
  counter_->total = 0;
  counter_->by_scope.clear();
}

void CloudStore::set_read_scope(const std::string& label) {
  std::lock_guard lock(mutex_);
  scope_ = label.empty() ? kUnscoped : label;
}

std::string CloudStore::current_read_scope() const {
  for (auto it = scope_overrides.rbegin(); it != scope_overrides.rend(); ++it)
    if (it->first == this) return it->second;
  std::lock_guard lock(mutex_);
  return scope_;
}

// ---------------------------------------------------------------- connectivity

void CloudStore::set_server_reachable(bool reachable) {
  {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
  }
  backend_->set_server_reachable(reachable);
}

bool CloudStore::server_reachable() const {
  std::lock_guard lock(mutex_);
  return reachable_;
}

// ---------------------------------------------------------------- reads

Result<DocumentSnapshot> CloudStore::read_document_from(const Caller& caller, const std::string& path, Source first) {
  auto result = backend_->get(caller, path, first);
  if (result) {
    count(1);
    return result;
  }
  auto cached = backend_->get(caller, path, Source::Cache);
  if (cached) {
    count(1);
    return cached;
  }
  // A cache miss is reported as the first failure, which says why the server did not answer.
  if (!is_unavailable(cached.error())) return cached.error();
  return result.error();
}

Result<DocumentSnapshot> CloudStore::read_document(const Caller& caller, const std::string& path) {
  return read_document_from(caller, path, Source::Default);
}

Result<DocumentSnapshot> CloudStore::read_document_server_first(const Caller& caller, const std::string& path) {
  auto result = backend_->get(caller, path, Source::Server);
  if (result) {
    count(1);
    return result;
  }
  if (!is_offline_like(result.error())) return result.error();
  return read_document(caller, path);
}

Result<QuerySnapshot> CloudStore::read_query_from(const Caller& caller, const Query& query, Source first) {
  auto result = backend_->query(caller, query, first);
  if (result) {
    count(static_cast<double>(result.value().size()));
    return result;
  }
  auto cached = backend_->query(caller, query, Source::Cache);
  if (cached) {
    count(static_cast<double>(cached.value().size()));
    return cached;
  }
  if (!is_unavailable(cached.error())) return cached.error();
  return result.error();
}

Result<QuerySnapshot> CloudStore::read_query(const Caller& caller, const Query& query) {
  return read_query_from(caller, query, Source::Default);
}

Result<QuerySnapshot> CloudStore::read_query_server_first(const Caller& caller, const Query& query) {
  auto result = backend_->query(caller, query, Source::Server);
  if (result) {
    count(static_cast<double>(result.value().size()));
    return result;
  }
  if (!is_offline_like(result.error())) return result.error();
  return read_query(caller, query);
}

Result<QuerySnapshot> CloudStore::read_query_from_cache(const Caller& caller, const Query& query) {
  return backend_->query(caller, query, Source::Cache);
}

// ---------------------------------------------------------------- live listeners

Result<Subscription> CloudStore::subscribe(const Caller& caller, const std::string& path, DocumentListener listener) {
  // A single document snapshot has no size, so it counts nothing.
  return backend_->listen(caller, path, std::move(listener));
}

Result<Subscription> CloudStore::subscribe(const Caller& caller, const Query& query, QueryListener listener) {
  const std::string captured = current_read_scope();
  return backend_->listen(caller, query,
                          [counter = counter_, captured, listener = std::move(listener)](const Result<QuerySnapshot>& s) {
                            if (s) counter->add(static_cast<double>(s.value().size()), captured);
                            listener(s);
                          });
}

// ---------------------------------------------------------------- writes

Status CloudStore::set(const Caller& caller, const std::string& path, Json data, SetOptions options) {
  return commit(caller, WriteBatch().set(path, std::move(data), options));
}

Status CloudStore::update(const Caller& caller, const std::string& path, FieldUpdates fields) {
  return commit(caller, WriteBatch().update(path, std::move(fields)));
}

Status CloudStore::remove(const Caller& caller, const std::string& path) {
  return commit(caller, WriteBatch().remove(path));
}

Result<std::string> CloudStore::add(const Caller& caller, const std::string& collection_path, Json data) {
  if (auto s = validate_collection_path(collection_path); !s) return s.error();
  const std::string path = collection_path + "/" + new_document_id();
  if (auto s = set(caller, path, std::move(data)); !s) return s.error();
  return path;
}

Status CloudStore::commit(const Caller& caller, const WriteBatch& batch) { return backend_->commit(caller, batch); }

Result<Json> CloudStore::run_transaction(const Caller& caller, const TransactionFunction& function,
                                         TransactionOptions options) {
  if (options.max_attempts < 1) return Error{"invalid-argument", "Max attempts must be at least 1"};
  return backend_->run_transaction(caller, function, options);
}

// ---------------------------------------------------------------- errors

bool CloudStore::is_unavailable(const Error& error) {
  return error.code == "unavailable" || error.code == "firestore/unavailable";
}

bool CloudStore::is_offline_like(const Error& error) {
  static const char* const codes[] = {"unavailable", "firestore/unavailable", "deadline-exceeded",
                                      "firestore/deadline-exceeded"};
  if (std::find(std::begin(codes), std::end(codes), error.code) != std::end(codes)) return true;
  // "client is offline" and "failed to get document because the client is offline" contain "offline".
  return lower(error.message).find("offline") != std::string::npos;
}

}  // namespace lomaru::store
