#pragma once
// The modules of one program run, in the order the host's composition adds
// them. Adding a module registers its commands and opens its collections;
// afterwards the list answers for all of them: who owns a profile field, what
// a new profile starts with, the data export and the account deletion.
//
// Modules are added at start-up, before any request; afterwards the list is
// only read and may be used from any thread.
#include <memory>
#include <string_view>
#include <vector>

#include "core/store/module.h"

namespace lomaru::store {

class Modules {
 public:
  // `rules` may be null (no data folder): then no collection is opened.
  // A profile field owned by two modules is a programming error and aborts.
  void add(std::shared_ptr<Module> module, CommandRegistry& commands, AccessRules* rules);

  const std::vector<std::shared_ptr<Module>>& all() const { return modules_; }
  const Module* find(std::string_view name) const;
  // The module that owns a field of users/{uid}, or null.
  const Module* owner_of_profile_field(std::string_view field) const;

  // Every module's offline cache warm-up reads.
  std::vector<WarmUpRead> offline_reads() const;
  // Every module's fields of a new profile, merged.
  Json new_profile_fields(int64_t now_ms) const;
  // Every module's part of the export, merged into one record.
  Result<Json> export_data(const LearnerData& learner) const;
  // Erases the learner's data module by module, the first-added (the
  // accounts, with the profile itself) last, so that a partial failure leaves
  // an account that can try again.
  Result<ErasedData> erase(const LearnerData& learner) const;

 private:
  std::vector<std::shared_ptr<Module>> modules_;
};

// Lays `part` over `into`: objects merge key by key, anything else replaces.
void merge_into(Json& into, const Json& part);

}  // namespace lomaru::store
