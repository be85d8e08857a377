// The account service as every screen sees it, backed by the core's account
// service: the state arrives with auth.state and every "auth-state" event;
// the operations are core commands.
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { invoke } from "@/bridge/invoke";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { SIGNED_OUT_STATE, type AccountProfile, type AccountService, type AccountState } from "./accountState";
import { accountCoreFailed, runAccountOperation, startAccountSync, subscribeAccount, type AccountSnapshot } from "./accountCore";

const AccountContext = createContext<AccountService | null>(null);

export function toAccountState(snapshot: AccountSnapshot): AccountState {
  const user = snapshot.user;
  return {
    user: user ? { uid: user.uid, email: user.email, displayName: user.displayName, photoURL: user.photoURL } : null,
    userProfile: (snapshot.userProfile as AccountProfile | null) ?? null,
    loading: snapshot.loading,
    profileLoadError: snapshot.profileLoadError,
    authHint: snapshot.authHint,
    authInitError: snapshot.authInitError,
  };
}

export function AccountProvider({ children, initialState }: { children: ReactNode; initialState?: AccountState }) {
  const [state, setState] = useState<AccountState>(
    // Until the core answers: loading, with the auth hint read once from the settings.
    () => initialState ?? { ...SIGNED_OUT_STATE, loading: true, authHint: localSettings.readFlag(SettingsKeys.authHint) },
  );

  useEffect(() => {
    if (initialState) return;
    const stop = subscribeAccount((snapshot) => {
      if (snapshot) setState(toAccountState(snapshot));
      else if (accountCoreFailed()) setState((previous) => ({ ...previous, loading: false, authInitError: true }));
    });
    startAccountSync();
    return stop;
  }, [initialState]);

  const service = useMemo<AccountService>(
    () => ({
      ...state,
      retryAuthInitialization: () => runAccountOperation(() => invoke("auth.retryInitialization")).then(() => {}),
      reloadProfile: () => runAccountOperation(() => invoke("profile.reload")).then(() => {}),
      // Sign-out never fails.
      signOut: () => runAccountOperation(() => invoke("auth.signOut")).then(
        () => {},
        () => {},
      ),
    }),
    [state],
  );
  return <AccountContext.Provider value={service}>{children}</AccountContext.Provider>;
}

export function useAccount(): AccountService {
  const value = useContext(AccountContext);
  if (!value) throw new Error("useAccount must be used inside AccountProvider");
  return value;
}
