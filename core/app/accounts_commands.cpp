/*
 * Registers the page's account and profile commands, each with a name, a description, an argument
 * schema, a result schema and a handler that forwards to the AccountService. Every handler
 * captures the service by reference, so the registry must not call a handler after the service is
 * gone. The schema builders in the anonymous namespace describe the returned shapes. Service calls
 * that return only a status become an empty object on success. Uploaded photos arrive as base64
 * text and are decoded here before the service sees them.
 */
#include "core/app/accounts_commands.h"

#include <sodium.h>

#include "core/app/avatar.h"
#include "core/base/json_schema.h"

namespace lomaru::app {
namespace {

// Room for any well-formed address; longer ones are refused with the auth
// error code by the service rather than by the argument check.
Json email_schema() { return schema::string(1024); }
Json password_schema() { return schema::string(4096); }

Json user_schema() {
  // The shape of a signed-in user as the sign-in commands return it. Only displayName and photoURL
  // may be null, and a user can list several providers.
  return schema::named("AuthUser", schema::object({{"uid", schema::string()},
                                                  {"email", schema::string()},
                                                  {"displayName", schema::nullable(schema::string())},
                                                  {"photoURL", schema::nullable(schema::string())},
                                                  {"providers", schema::array(schema::string())},
                                                  {"createdAt", schema::integer()}}));
}

// One offered avatar as a profile view lists it. The kind is limited to the three listed values,
// so any other value fails the result schema.
Json avatar_choice_schema() {
  return schema::named("AvatarChoice", schema::object({{"source", schema::string()},
                                                      {"url", schema::string()},
                                                      {"kind", schema::enumeration({"custom", "account", "default"})},
                                                      {"current", schema::boolean()}}));
}

// Mirrors AccountService::profile_view: display names, the avatar and its fallback, the choices,
// and the weekly and total statistics. Only thaiName may be null.
Json profile_view_schema() {
  return schema::named("ProfileView", schema::object({{"displayName", schema::string()},
                                                     {"firstName", schema::string()},
                                                     {"thaiName", schema::nullable(schema::string())},
                                                     {"avatarUrl", schema::string()},
                                                     {"fallbackAvatarUrl", schema::string()},
                                                     {"avatarChoices", schema::array(avatar_choice_schema())},
                                                     {"hasCustomPhoto", schema::boolean()},
                                                     {"weekKey", schema::string()},
                                                     {"weeklyPoints", schema::number()},
                                                     {"currentStreak", schema::number()},
                                                     {"totalPoints", schema::number()}}));
}

// Mirrors AccountService::state. The profile stays a free-form map, because its fields are not
// fixed here. profileView is null whenever there is no profile to show.
Json state_schema() {
  return schema::named(
      "AccountSnapshot",
      schema::object({{"user", schema::nullable(user_schema())},
                      {"userProfile", schema::nullable(schema::map(schema::any()))},
                      {"profileView", schema::nullable(profile_view_schema())},
                      {"loading", schema::boolean()},
                      {"profileLoadError", schema::boolean()},
                      {"authHint", schema::boolean()},
                      {"authInitError", schema::boolean()},
                      {"passwordResetAvailable", schema::boolean()},
                      {"providers", schema::object({{"password", schema::boolean()},
                                                    {"google", schema::boolean()},
                                                    {"apple", schema::boolean()}})},
                      // The hosted page of the browser sign-in, when Google or Apple is offered.
                      {"signInPage", schema::nullable(schema::string())}}));
}

// The profile returned by the update, onboarding and avatar commands: any fields with any values.
Json profile_schema() { return schema::map(schema::any()); }

// The result of commands whose result schema is the empty object.
Json ok() { return Json::object(); }

// Decodes standard base64 and allows blanks and line breaks between characters. Text that is not
// valid base64 is refused with invalid-argument and a message the page can show.
Result<std::string> decode_base64(const std::string& text) {
  // Every 4 characters yield at most 3 bytes, so the buffer is always big enough. For example, 8
  // characters reserve 9 bytes, and at most 6 of them are filled. The extra 3 bytes cover text
  // whose length is not a multiple of 4.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  // No end pointer is passed, so the whole text must decode. A stray character anywhere makes the
  // call return nonzero instead of stopping early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        " \n\r", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return Error{"invalid-argument", "The picture's data could not be read."};
  // Trims the buffer to the bytes actually decoded, so no zero padding reaches the avatar upload.
  bytes.resize(length);
  return bytes;
}

}  // namespace

void register_account_commands(CommandRegistry& registry, AccountService& accounts) {
  // Takes no arguments and returns the snapshot as the service builds it. Later changes reach the
  // page as auth-state events.
  registry.add({"auth.state", "Who is signed in, the learner's profile and what this machine offers.",
                schema::object({}), state_schema(), [&](const Json&) -> Result<Json> { return accounts.state(); }});

  registry.add({"auth.createAccount", "Creates an e-mail and password account and signs in to it.",
                schema::object({{"email", email_schema()}, {"password", password_schema()}}), user_schema(),
                [&](const Json& args) { return accounts.create_account(args["email"], args["password"]); }});

  registry.add({"auth.signIn", "Signs in to an e-mail and password account.",
                schema::object({{"email", email_schema()}, {"password", password_schema()}}), user_schema(),
                [&](const Json& args) { return accounts.sign_in(args["email"], args["password"]); }});

  registry.add({"auth.signInWithProvider",
                "Verifies the ID token that Google or Apple returned to the browser sign-in and signs in to its "
                "account: the linked one, the one of the same verified address (then linked), or a new one.",
                schema::object({{"provider", schema::enumeration({"google", "apple"})},
                                {"idToken", schema::string(kMaxIdTokenLength)},
                                schema::optional("nonce", schema::string(512))}),
                user_schema(), [&](const Json& args) {
                  // An absent nonce stays unset rather than becoming an empty string, so the
                  // service can tell "no nonce" from an empty one.
                  std::optional<std::string> nonce;
                  if (args.contains("nonce")) nonce = args["nonce"].get<std::string>();
                  return accounts.sign_in_with_provider(args["provider"], args["idToken"], nonce);
                }});

  registry.add({"auth.signOut", "Signs out; never fails.", schema::object({}), schema::object({}),
                [&](const Json&) -> Result<Json> {
                  // sign_out reports nothing, so this command always answers with the empty
                  // object.
                  accounts.sign_out();
                  return ok();
                }});

  registry.add({"auth.sendPasswordReset", "Mails a password reset code to the account's address.",
                schema::object({{"email", email_schema()}}), schema::object({}),
                [&](const Json& args) -> Result<Json> {
                  // A failed status passes its error code and message on to the page unchanged. On
                  // success the page gets the empty object.
                  auto status = accounts.send_password_reset(args["email"]);
                  if (!status.ok()) return status.error();
                  return ok();
                }});

  registry.add({"auth.confirmPasswordReset", "Sets a new password with a mailed reset code and signs in.",
                schema::object({{"email", email_schema()}, {"code", schema::string(64)}, {"newPassword", password_schema()}}),
                user_schema(), [&](const Json& args) {
                  // The argument named newPassword goes to the service's password parameter.
                  return accounts.confirm_password_reset(args["email"], args["code"], args["newPassword"]);
                }});

  registry.add({"auth.deleteAccount", "Deletes the signed-in account and everything it holds, then signs out.",
                schema::object({}),
                schema::named("DeletedAccount", schema::object({{"firestoreTargets", schema::array(schema::string())},
                                                                {"storagePrefixes", schema::array(schema::string())}})),
                [&](const Json&) { return accounts.delete_account(); }});

  registry.add({"auth.retryInitialization", "Starts authentication again after it failed to start.", schema::object({}),
                state_schema(), [&](const Json&) -> Result<Json> {
                  // Retries, then returns the fresh snapshot, so the page need not call auth.state
                  // separately.
                  accounts.retry_initialization();
                  return accounts.state();
                }});

  registry.add({"profile.update",
                "Changes fields of the signed-in learner's profile; equal values write nothing. Returns the profile.",
                schema::object({{"changes", schema::map(schema::any())}}), profile_schema(),
                [&](const Json& args) { return accounts.update_user_profile(args["changes"]); }});

  registry.add({"profile.reload", "Reads the profile again.", schema::object({}), state_schema(),
                [&](const Json&) { return accounts.reload_profile(); }});

  registry.add({"profile.createOnboarding", "Creates the learner's profile at the end of onboarding (or updates it).",
                schema::object({{"fields", schema::map(schema::any())}}), profile_schema(),
                [&](const Json& args) { return accounts.create_onboarding_user_profile(args["fields"]); }});

  registry.add({"profile.saveReviewResult", "Writes one review-schedule entry of a Thai word.",
                schema::object({{"word", schema::string(512)},
                                {"lessonId", schema::string(64)},
                                {"streak", schema::integer(0, 99)},
                                {"dueAt", schema::integer()}}),
                schema::object({}), [&](const Json& args) -> Result<Json> {
                  // The whole argument object is passed on, because the schema has already given
                  // it the entry's shape. A streak outside 0 to 99 is refused before the service
                  // runs.
                  auto status = accounts.save_flashcard_review_result(args);
                  if (!status.ok()) return status.error();
                  return ok();
                }});

  registry.add({"profile.getPublic", "Another learner's public profile and what screens show of it, or null.",
                schema::object({{"uid", schema::string(128)}}),
                schema::nullable(schema::object({{"profile", profile_schema()}, {"view", profile_view_schema()}})),
                [&](const Json& args) { return accounts.public_profile(args["uid"]); }});

  // The dataBase64 limit allows about 4 characters for every 3 bytes of the byte limit, plus 16
  // for padding and breaks. For example, a limit of 300 bytes would allow 400 + 16 = 416
  // characters.
  registry.add({"profile.uploadAvatar",
                "Stores a profile photo (PNG, JPEG, WebP or GIF, at most 5242880 bytes) and shows it. Returns the profile.",
                schema::object({{"fileName", schema::string(512)},
                                {"mediaType", schema::string(128)},
                                {"dataBase64", schema::string(kMaxAvatarBytes / 3 * 4 + 16)}}),
                profile_schema(), [&](const Json& args) -> Result<Json> {
                  // Undecodable text fails with invalid-argument before the service is called.
                  auto bytes = decode_base64(args["dataBase64"]);
                  if (!bytes) return bytes.error();
                  return accounts.upload_avatar(bytes.value(), args["fileName"], args["mediaType"]);
                }});

  registry.add({"profile.removeCustomAvatar", "Deletes the uploaded profile photo. Returns the profile.",
                schema::object({}), profile_schema(), [&](const Json&) { return accounts.remove_custom_avatar(); }});

  registry.add({"profile.chooseAvatar", "Shows one of the offered avatars. Returns the profile.",
                schema::object({{"source", schema::string(4096)}}), profile_schema(),
                [&](const Json& args) { return accounts.choose_avatar(args["source"]); }});

  registry.add({"profile.exportData", "The learner's data as the text of a JSON file and the file's name.",
                schema::object({}),
                schema::named("DataExport", schema::object({{"fileName", schema::string()}, {"text", schema::string()}})),
                [&](const Json&) { return accounts.export_data(); }});
}

}  // namespace lomaru::app
