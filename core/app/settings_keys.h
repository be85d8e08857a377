#pragma once
// Every key of the local settings store, in one place. Features own the
// meaning and format of their keys; the frame keeps this inventory.
#include <array>
#include <string>
#include <string_view>

namespace lomaru::app::settings_keys {

// Kept by the frame.
inline constexpr const char* kThemeMode = "lomaru-theme-mode";          // "dark" | "light" | "system"; default "dark"
inline constexpr const char* kTheme = "lomaru-theme";                   // accent id; default "orange"
inline constexpr const char* kModernFont = "lomaru-modern-font";        // "true": modern Thai typeface
inline constexpr const char* kAuthHint = "lomaru-auth-hint";            // flag: an account is believed signed in
inline constexpr const char* kHasOpenedApp = "lomaru-has-opened-app";   // flag: a sign-in succeeded once; never cleared
inline constexpr const char* kOnboarding = "lomaru-onboarding-v2";      // record: onboarding in progress
inline constexpr const char* kInstallSeen = "lomaru-install-seen";      // web only; never consulted here
inline constexpr const char* kDebug = "lomaru-debug";                   // "true" keeps the debug overlay on
inline constexpr const char* kHideFirestoreCounter = "lomaru-hide-firestore-counter";  // default "true"
inline constexpr const char* kForceMobileLayout = "lomaru-force-mobile-layout";        // default "false"
inline constexpr const char* kForceOfflineWriting = "lomaru-force-offline-writing";    // default "false"
inline constexpr const char* kCultureInteractionDebug = "lomaru-culture-interaction-debug";
inline constexpr const char* kDynamicColors = "lomaru-dynamic-colors";  // never on the desktop
// The developer accounts' e-mail addresses (JSON list); only the program writes it.
inline constexpr const char* kDeveloperEmails = "lomaru-developer-emails";
// Record supplied by a deployment: the Google and Apple sign-in clients and
// the hosted sign-in page (format in provider_config.h); none: not offered.
inline constexpr const char* kSignInProviders = "lomaru-sign-in-providers";

// Kept by other features (format is theirs).
inline constexpr const char* kLanguageCode = "lomaru-language-code";
inline constexpr const char* kLandingLanguage = "lomaru-landing-lang";
inline constexpr const char* kLanguagePreference = "lomaru-language-preference";  // older record {code}; read only
inline constexpr const char* kUserProfilePrefix = "lomaru-user-profile:";         // + uid
inline constexpr const char* kHomeUnitPrefix = "lomaru:home-unit:v1:";            // + uid
inline constexpr const char* kTodaysPlanCompletionPrefix = "todaysPlan_completion_";  // + YYYY-MM-DD
inline constexpr const char* kTodaysPlanTimeBudget = "todaysPlan_timeBudget";
inline constexpr const char* kTodaysPlanActiveTask = "todaysPlan_activeTask";
inline constexpr const char* kStreakCelebrationSeen = "lomaru-streak-celebration-seen";
inline constexpr const char* kPointsEarnedToday = "lomaru-points-earned-today";   // window store
inline constexpr const char* kWritingOutboxPrefix = "lomaru:writing-outbox:v1:";  // + uid
inline constexpr const char* kWritingConfirmedPrefix = "lomaru:writing-confirmed:v1:";  // + uid
inline constexpr const char* kConversationCefrPrefix = "lomaru:conversation-cefr:";    // + uid
inline constexpr const char* kToolProgressPrefix = "lomaru:tool-progress:v1:";         // + uid + ":" + tool
inline constexpr const char* kSplitWords = "lomaru-split-words";
inline constexpr const char* kPendingInteractionLogs = "lomaru-pending-interaction-logs";
inline constexpr const char* kSessionId = "lomaru-session-id";  // window store
inline constexpr const char* kLastFcmToken = "lomaru:last-fcm-token";
inline constexpr const char* kChineseDisplayMode = "chineseDisplayMode";
inline constexpr const char* kZhuyinEnabled = "zhuyinEnabled";
inline constexpr const char* kLessonSidebarCollapsed = "lesson_sidebarCollapsed:v1";
inline constexpr const char* kSoundMuted = "sound_muted";
inline constexpr const char* kChunkLoadReload = "chunk-load-reload";  // window store

inline constexpr std::array<std::string_view, 6> kThemeIds = {"orange", "red", "yellow", "blue", "violet", "teal"};
inline constexpr std::array<std::string_view, 3> kThemeModes = {"dark", "light", "system"};
inline constexpr std::array<std::string_view, 13> kLanguageCodes = {
    "en", "fr", "pt-BR", "de-DE", "id-ID", "es-419", "it-IT", "ja-JP", "ko-KR", "ru-RU", "vi-VN", "zh-CN", "zh-TW"};

}  // namespace lomaru::app::settings_keys
