#pragma once
// CloudStore: the one access layer for every cloud document read and write.
// It counts document reads under named read scopes, makes reads survive an
// unreachable server by falling back to the local cache, and classifies errors
// as offline-like in one place. Services never know which backend answers:
// the local document store now, a shared server later.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/store/access_rules.h"
#include "core/store/document_model.h"

namespace lomaru::store {

class DocumentStore;

// Where a read is served from.
enum class Source {
  Default,  // the server when reachable, otherwise the local cache
  Server,   // the server only
  Cache,    // the local cache only
};

// What answers CloudStore. Implementations check the access rules.
class CloudBackend {
 public:
  virtual ~CloudBackend() = default;
  virtual Result<DocumentSnapshot> get(const Caller& caller, const std::string& path, Source source) = 0;
  virtual Result<QuerySnapshot> query(const Caller& caller, const Query& query, Source source) = 0;
  virtual Result<Unit> commit(const Caller& caller, const WriteBatch& batch) = 0;
  virtual Result<Json> run_transaction(const Caller& caller, const TransactionFunction& function,
                                       TransactionOptions options) = 0;
  virtual Result<Subscription> listen(const Caller& caller, const std::string& path, DocumentListener listener) = 0;
  virtual Result<Subscription> listen(const Caller& caller, const Query& query, QueryListener listener) = 0;
  // Told by the connectivity layer whether the server can be reached.
  virtual void set_server_reachable(bool reachable) { (void)reachable; }
};

// The local document store as the server: every source reads the same local
// data, so reads succeed whether or not a network is present.
class LocalCloudBackend final : public CloudBackend {
 public:
  LocalCloudBackend(std::shared_ptr<DocumentStore> store, std::shared_ptr<AccessRules> rules);

  Result<DocumentSnapshot> get(const Caller& caller, const std::string& path, Source source) override;
  Result<QuerySnapshot> query(const Caller& caller, const Query& query, Source source) override;
  Result<Unit> commit(const Caller& caller, const WriteBatch& batch) override;
  Result<Json> run_transaction(const Caller& caller, const TransactionFunction& function,
                               TransactionOptions options) override;
  Result<Subscription> listen(const Caller& caller, const std::string& path, DocumentListener listener) override;
  Result<Subscription> listen(const Caller& caller, const Query& query, QueryListener listener) override;

  DocumentStore& store() { return *store_; }
  // Where subsystems open their collections (AccessRules::open_collection).
  AccessRules& rules() { return *rules_; }

 private:
  std::shared_ptr<DocumentStore> store_;
  std::shared_ptr<AccessRules> rules_;
};

class CloudStore {
 public:
  explicit CloudStore(std::shared_ptr<CloudBackend> backend);

  // ---- read counter (process-wide, in memory)
  static constexpr const char* kUnscoped = "unscoped";
  // Adds n reads (nothing for 0, negative or non-finite n) to the total and to
  // `scope` (the current read scope when not given).
  void count(double n, std::optional<std::string> scope = std::nullopt);
  int64_t total_reads() const;
  std::map<std::string, int64_t> reads_by_scope() const;
  void reset_reads();
  // Makes `label` ("unscoped" when empty) the current read scope.
  void set_read_scope(const std::string& label);
  std::string current_read_scope() const;
  // Runs `operation` with `label` as the current read scope on this thread and
  // restores the previous scope afterwards, whether it succeeded, failed or
  // threw; its result passes through.
  template <typename Operation>
  auto with_read_scope(const std::string& label, Operation&& operation) -> decltype(operation()) {
    ScopeOverride guard(*this, label);
    return operation();
  }

  // ---- connectivity
  void set_server_reachable(bool reachable);
  bool server_reachable() const;

  // ---- reads; each counts what it returns under the current read scope
  Result<DocumentSnapshot> read_document(const Caller& caller, const std::string& path);
  Result<DocumentSnapshot> read_document_server_first(const Caller& caller, const std::string& path);
  Result<QuerySnapshot> read_query(const Caller& caller, const Query& query);
  Result<QuerySnapshot> read_query_server_first(const Caller& caller, const Query& query);
  Result<QuerySnapshot> read_query_from_cache(const Caller& caller, const Query& query);  // not counted

  // ---- live listeners: every snapshot counts its size (0 for one document)
  // under the read scope current at subscription, before the listener runs.
  Result<Subscription> subscribe(const Caller& caller, const std::string& path, DocumentListener listener);
  Result<Subscription> subscribe(const Caller& caller, const Query& query, QueryListener listener);

  // ---- writes
  Status set(const Caller& caller, const std::string& path, Json data, SetOptions options = {});
  Status update(const Caller& caller, const std::string& path, FieldUpdates fields);
  Status remove(const Caller& caller, const std::string& path);
  Result<std::string> add(const Caller& caller, const std::string& collection_path, Json data);
  Status commit(const Caller& caller, const WriteBatch& batch);
  // Retried up to options.max_attempts (5 unless given) times; fewer than 1
  // is refused with "Max attempts must be at least 1".
  Result<Json> run_transaction(const Caller& caller, const TransactionFunction& function,
                               TransactionOptions options = {});

  // ---- error classification
  static bool is_unavailable(const Error& error);
  static bool is_offline_like(const Error& error);

  CloudBackend& backend() { return *backend_; }

 private:
  class ScopeOverride {
   public:
    ScopeOverride(const CloudStore& store, std::string label);
    ~ScopeOverride();
    ScopeOverride(const ScopeOverride&) = delete;
    ScopeOverride& operator=(const ScopeOverride&) = delete;
  };

  Result<DocumentSnapshot> read_document_from(const Caller& caller, const std::string& path, Source first);
  Result<QuerySnapshot> read_query_from(const Caller& caller, const Query& query, Source first);

  // Shared with live listeners, which may outlive this object.
  struct Counter {
    std::mutex mutex;
    int64_t total = 0;
    std::map<std::string, int64_t> by_scope;
    void add(double n, const std::string& scope);
  };

  std::shared_ptr<CloudBackend> backend_;
  std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
  mutable std::mutex mutex_;
  std::string scope_ = kUnscoped;
  bool reachable_ = true;
};

}  // namespace lomaru::store
