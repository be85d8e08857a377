// Every key of the local settings store. Features own the meaning and format
// of their keys; this is the one inventory.
export const SettingsKeys = {
  // Kept by the frame.
  themeMode: "lomaru-theme-mode",
  theme: "lomaru-theme",
  modernFont: "lomaru-modern-font",
  authHint: "lomaru-auth-hint",
  hasOpenedApp: "lomaru-has-opened-app",
  onboarding: "lomaru-onboarding-v2",
  installSeen: "lomaru-install-seen",
  debug: "lomaru-debug",
  hideFirestoreCounter: "lomaru-hide-firestore-counter",
  forceMobileLayout: "lomaru-force-mobile-layout",
  forceOfflineWriting: "lomaru-force-offline-writing",
  cultureInteractionDebug: "lomaru-culture-interaction-debug",
  dynamicColors: "lomaru-dynamic-colors",
  /** Supplied by a deployment: Google and Apple sign-in clients and the hosted page; the core reads it. */
  signInProviders: "lomaru-sign-in-providers",
  // Kept by other features.
  languageCode: "lomaru-language-code",
  landingLanguage: "lomaru-landing-lang",
  languagePreference: "lomaru-language-preference",
  todaysPlanTimeBudget: "todaysPlan_timeBudget",
  todaysPlanActiveTask: "todaysPlan_activeTask",
  streakCelebrationSeen: "lomaru-streak-celebration-seen",
  splitWords: "lomaru-split-words",
  pendingInteractionLogs: "lomaru-pending-interaction-logs",
  lastFcmToken: "lomaru:last-fcm-token",
  chineseDisplayMode: "chineseDisplayMode",
  zhuyinEnabled: "zhuyinEnabled",
  flashcardsShowPhoneticOnFront: "flashcards_showPhoneticOnFront:v1",
  flashcardsShowPhoneticOnFrontOld: "flashcards_showPhoneticOnFront",
  flashcardsRomanizationSide: "flashcards_romanizationSide:v1",
  flashcardsShowRomanization: "flashcards_showRomanization:v1",
  flashcardsAutoPlayAudio: "flashcards_autoPlayAudio:v1",
  flashcardsAutoPlayAudioOld: "flashcards_autoPlayAudio",
  flashcardsWriteMode: "flashcards_writeMode:v1",
  flashcardsDeepExplainCache: "flashcards_deepExplain_cache",
  flashcardsDeepExplainCacheVersion: "flashcards_deepExplain_cache_version",
  lessonSidebarCollapsed: "lesson_sidebarCollapsed:v1",
  soundMuted: "sound_muted",
} as const;

/** Keys kept in the window store: they end when the window closes. */
export const WindowKeys = {
  pointsEarnedToday: "lomaru-points-earned-today",
  sessionId: "lomaru-session-id",
  chunkLoadReload: "chunk-load-reload",
} as const;

/** Keys made of a prefix and an account id, a date or a tool. */
export const SettingsKeyFor = {
  userProfile: (uid: string) => `lomaru-user-profile:${uid}`,
  homeUnit: (uid: string) => `lomaru:home-unit:v1:${uid}`,
  todaysPlanCompletion: (dateKey: string) => `todaysPlan_completion_${dateKey}`,
  writingOutbox: (uid: string) => `lomaru:writing-outbox:v1:${uid}`,
  writingConfirmed: (uid: string) => `lomaru:writing-confirmed:v1:${uid}`,
  conversationCefr: (uid: string) => `lomaru:conversation-cefr:${uid}`,
  toolProgress: (uid: string, tool: string) => `lomaru:tool-progress:v1:${uid}:${tool}`,
} as const;
