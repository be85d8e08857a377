#pragma once
// The public projection public_profiles/{uid} of a learner's profile: the few
// fields other learners may read, each coerced to its kind.
#include <optional>
#include <string>

#include "core/base/json.h"

namespace lomaru::accounts {

// The full public document of a profile (its uid is the profile's uid).
Json to_public_profile(const Json& profile);

// The part of a profile change set that concerns the public document, ready
// for a merging set, or nothing when no key is public. Public fields are
// coerced; "weeklyPoints.<week>" keys keep their value and become an entry of
// the weeklyPoints map. The patch always carries uid.
std::optional<Json> public_profile_patch(const std::string& uid, const Json& changes);

// A stored public document read with the same coercions; `uid` is used as its uid.
Json public_profile_from_doc(const std::string& uid, const Json& data);

}  // namespace lomaru::accounts
