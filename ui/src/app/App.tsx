// The frame's services, outermost first: fatal-error boundary (built-in
// English), account service, theme, developer settings, language service,
// interface strings, a second fatal-error boundary (loaded strings), and the
// app shell with the router and the global overlay host.
import type { ReactNode } from "react";
import { AccountProvider } from "@/app/account/AccountProvider";
import { DeveloperSettingsProvider } from "@/app/developer/DeveloperSettingsProvider";
import { FatalErrorBoundary } from "@/app/errors/FatalErrorBoundary";
import { LanguageProvider, StringsProvider, stringTables, useStrings } from "@/app/i18n";
import { AppRouter } from "@/app/routing/AppRouter";
import { AppShellProvider } from "@/app/shell/AppShell";
import { ThemeProvider } from "@/app/theme/ThemeProvider";
import type { FatalErrorTexts } from "@/app/screens/FatalErrorScreen";

function fatalErrorTexts(table: Readonly<Record<string, string>>): FatalErrorTexts {
  return { title: table.fatalErrorTitle ?? "", message: table.fatalErrorMessage ?? "", reload: table.fatalErrorReload ?? "" };
}

const builtInFatalErrorTexts = () => fatalErrorTexts(stringTables.english.strings);

function LocalizedFatalErrorBoundary({ children }: { children: ReactNode }) {
  const { strings } = useStrings();
  return <FatalErrorBoundary texts={fatalErrorTexts(strings)}>{children}</FatalErrorBoundary>;
}

export function App() {
  return (
    <FatalErrorBoundary texts={builtInFatalErrorTexts}>
      <AccountProvider>
        <ThemeProvider>
          <DeveloperSettingsProvider>
            <LanguageProvider>
              <StringsProvider>
                <LocalizedFatalErrorBoundary>
                  <AppShellProvider>
                    <AppRouter />
                  </AppShellProvider>
                </LocalizedFatalErrorBoundary>
              </StringsProvider>
            </LanguageProvider>
          </DeveloperSettingsProvider>
        </ThemeProvider>
      </AccountProvider>
    </FatalErrorBoundary>
  );
}
