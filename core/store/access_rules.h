#pragma once
// Who may read and write which documents. Every document operation carries
// the caller; the store refuses what the rules do not allow with
// "permission-denied".
//
// As shipped: a learner's "users/{uid}" and everything under it are that
// learner's alone; every other collection is closed until the module that owns
// it opens it (Modules::add calls open_collection() for what it declares).
//
// Safe to use from any thread.
#include <functional>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/document_model.h"

namespace lomaru::store {

// The one on whose behalf an operation runs.
struct Caller {
  std::string uid;       // empty: nobody is signed in
  bool trusted = false;  // the program's own work (server functions, upkeep): rules do not apply

  static Caller learner(std::string uid) { return Caller{std::move(uid), false}; }
  static Caller signed_out() { return Caller{}; }
  static Caller system() { return Caller{"", true}; }
  bool signed_in() const { return !uid.empty(); }
};

enum class Access { Read, Write };

// Who may do something.
enum class Audience {
  Nobody,
  Owner,     // the caller whose uid is the document id right under the top-level collection
  SignedIn,  // any signed-in learner
};

struct CollectionRule {
  Audience read = Audience::Nobody;
  Audience write = Audience::Nobody;
  // Optional finer check, asked after the audience allowed the operation:
  // (caller, access, document path; a collection path for a query).
  std::function<bool(const Caller&, Access, std::string_view path)> also;
};

class AccessRules {
 public:
  AccessRules();

  // Opens (or re-opens with another rule) a top-level collection and all its
  // sub-collections, e.g. open_collection("rooms", {Audience::SignedIn, Audience::SignedIn}).
  void open_collection(const std::string& collection_id, CollectionRule rule);
  // Lets every signed-in learner query all collections with this id, wherever
  // they sit (a collection group query).
  void open_collection_group(const std::string& collection_id);

  Status check_document(const Caller& caller, Access access, std::string_view path) const;
  // A query is allowed only when every document it could return may be read.
  Status check_query(const Caller& caller, const Query& query) const;

  static Error denied();

 private:
  bool allows(const Caller& caller, Access access, const std::vector<std::string_view>& segments,
              std::string_view path) const;

  mutable std::shared_mutex mutex_;
  std::map<std::string, CollectionRule, std::less<>> collections_;
  std::set<std::string, std::less<>> groups_;
};

}  // namespace lomaru::store
