#pragma once
#include "core/app/accounts.h"
#include "core/base/command_registry.h"

namespace lomaru::app {

// The page's access to accounts and the profile:
//   auth.state, auth.createAccount, auth.signIn, auth.signInWithProvider, auth.signOut,
//   auth.sendPasswordReset, auth.confirmPasswordReset, auth.deleteAccount,
//   auth.retryInitialization;
//   profile.update, profile.reload, profile.createOnboarding,
//   profile.saveReviewResult, profile.getPublic, profile.uploadAvatar,
//   profile.removeCustomAvatar, profile.chooseAvatar, profile.exportData.
// Changes arrive as the events "auth-state" and "profile-changed".
void register_account_commands(CommandRegistry& registry, AccountService& accounts);

}  // namespace lomaru::app
