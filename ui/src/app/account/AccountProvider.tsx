// The account service as the frame sees it. Until accounts arrive it reports
// "not loading, no account" with the auth hint read once from the settings,
// so the start decision and the guards already run on their real inputs.
// The accounts feature replaces the body of AccountProvider; the context
// shape (AccountService) stays.
import { createContext, useContext, useMemo, useState, type ReactNode } from "react";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { SIGNED_OUT_STATE, type AccountService, type AccountState } from "./accountState";

const AccountContext = createContext<AccountService | null>(null);

export function AccountProvider({ children, initialState }: { children: ReactNode; initialState?: AccountState }) {
  const [state] = useState<AccountState>(
    () => initialState ?? { ...SIGNED_OUT_STATE, authHint: localSettings.readFlag(SettingsKeys.authHint) },
  );
  const service = useMemo<AccountService>(
    () => ({
      ...state,
      retryAuthInitialization: async () => {},
      reloadProfile: async () => {},
      signOut: async () => {},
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
