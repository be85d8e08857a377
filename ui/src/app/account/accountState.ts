// The account state every screen observes, and the plain form of it that the
// start decision and the route guard read.
export interface AccountUser {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
}

/** The learner's profile document; the accounts feature owns its fields. */
export interface AccountProfile {
  uid: string;
  hasCompletedOnboardingV2?: boolean;
  unlockedThemes?: string[];
  [field: string]: unknown;
}

export interface AccountState {
  user: AccountUser | null;
  userProfile: AccountProfile | null;
  /** True while the sign-in state or the profile is being established. */
  loading: boolean;
  /** Loading the profile failed (a cached copy may still be shown). */
  profileLoadError: boolean;
  /** The auth hint, read once when the service started. */
  authHint: boolean;
  /** The authentication service itself failed to start. */
  authInitError: boolean;
}

export interface AccountService extends AccountState {
  retryAuthInitialization(): Promise<void>;
  reloadProfile(): Promise<void>;
  signOut(): Promise<void>;
}

export const SIGNED_OUT_STATE: AccountState = {
  user: null,
  userProfile: null,
  loading: false,
  profileLoadError: false,
  authHint: false,
  authInitError: false,
};
