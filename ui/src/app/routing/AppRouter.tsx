// The router: the screen table, its redirects and guards, and route loading.
import { Suspense, useRef, type ReactNode } from "react";
import { createBrowserRouter, Navigate, Outlet, RouterProvider, useParams, type RouteObject } from "react-router";
import { useAccount } from "@/app/account/AccountProvider";
import { AccountServices } from "@/app/account/AccountServices";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { LoadingPage } from "@/app/screens/LoadingPage";
import { ScreenReady } from "@/app/screens/ScreenReady";
import { SplashScreen } from "@/app/screens/SplashScreen";
import { ConnectionErrorScreen, ProfileErrorScreen } from "@/app/screens/StatusScreens";
import { OverlayHost } from "@/app/shell/OverlayHost";
import { addresses } from "./addresses";
import { keepOnboardingAt } from "./onboardingRecord";
import { authDecision, guardDecision, startDecision, welcomeDecision, type Decision } from "./decisions";
import { lazyScreen } from "./screenModules";
import { SCREEN_TABLE, type ScreenRoute } from "./screenTable";

function Screen({ name }: { name: string }) {
  const Component = lazyScreen(name);
  return (
    <Suspense fallback={<LoadingPage />}>
      <ScreenReady />
      <Component />
    </Suspense>
  );
}

function Redirect({ to }: { to: string }) {
  return <Navigate to={to} replace />;
}

function showDecision(decision: Decision, screen: () => ReactNode): ReactNode {
  switch (decision.kind) {
    case "redirect":
      return <Redirect to={decision.to} />;
    case "loading":
      return <LoadingPage />;
    case "splash":
      return <SplashScreen />;
    case "show":
      return screen();
  }
}

function StartRoute() {
  const account = useAccount();
  return showDecision(startDecision(account, localSettings.readFlag(SettingsKeys.hasOpenedApp)), () => null);
}

function WelcomeRoute() {
  return showDecision(welcomeDecision(useAccount()), () => null);
}

function OnboardingAtReason() {
  const done = useRef(false);
  if (!done.current) {
    done.current = true;
    keepOnboardingAt("reason");
  }
  return <Redirect to={addresses.onboarding()} />;
}

function AuthRoute({ screen }: { screen: string }) {
  const decision = authDecision(useAccount());
  if (decision.kind === "onboardingAtReason") return <OnboardingAtReason />;
  return showDecision(decision, () => <Screen name={screen} />);
}

function SignedInRoute({ route }: { route: ScreenRoute }) {
  const decision = guardDecision(useAccount());
  switch (decision.kind) {
    case "connectionError":
      return <ConnectionErrorScreen />;
    case "profileError":
      return <ProfileErrorScreen />;
    case "show":
      return (
        <AccountServices>
          <Screen name={route.screen} />
        </AccountServices>
      );
    default:
      return showDecision(decision, () => null);
  }
}

/** Parameters that must be digits: anything else matches no route and goes to "/". */
function CheckedParams({ route, children }: { route: ScreenRoute; children: ReactNode }) {
  const params = useParams();
  if (route.digitParams?.some((name) => !/^[0-9]+$/.test(params[name] ?? ""))) return <Redirect to={addresses.start()} />;
  return children;
}

function elementFor(route: ScreenRoute): ReactNode {
  let element: ReactNode;
  switch (route.access) {
    case "start":
      element = <StartRoute />;
      break;
    case "welcome":
      element = <WelcomeRoute />;
      break;
    case "auth":
      element = <AuthRoute screen={route.screen} />;
      break;
    case "onboarding":
      element = <Screen name={route.screen} />;
      break;
    case "signedIn":
      element = <SignedInRoute route={route} />;
      break;
  }
  return route.digitParams ? <CheckedParams route={route}>{element}</CheckedParams> : element;
}

function FrameLayout() {
  return (
    <>
      <Outlet />
      <OverlayHost />
    </>
  );
}

export function appRoutes(): RouteObject[] {
  return [
    {
      element: <FrameLayout />,
      children: [
        ...SCREEN_TABLE.map((route) => ({ path: route.path, element: elementFor(route) })),
        { path: "*", element: <Redirect to={addresses.start()} /> },
      ],
    },
  ];
}

let browserRouter: ReturnType<typeof createBrowserRouter> | null = null;

export function AppRouter() {
  browserRouter ??= createBrowserRouter(appRoutes());
  return <RouterProvider router={browserRouter} />;
}
