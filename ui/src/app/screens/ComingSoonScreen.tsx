// A calm placeholder inside the frame for a screen whose feature has not
// arrived yet. Its address data is kept on the element (data-route) for tools.
import { useLocation, useNavigate, useParams } from "react-router";
import { useStrings } from "@/app/i18n";
import { useAppShell } from "@/app/shell/AppShell";
import { addresses } from "@/app/routing/addresses";
import { parseLessonIds, parseLessonTab } from "@/app/routing/queryParams";
import { Button, StatusCard } from "@/components";
import { ScreenReady } from "./ScreenReady";

function routeData(screen: string, params: Record<string, string | undefined>, search: string) {
  const query = new URLSearchParams(search);
  const data: Record<string, unknown> = { screen, params, query: Object.fromEntries(query) };
  if (query.has("lessonIds")) data.lessonIds = parseLessonIds(query.get("lessonIds"));
  if (screen === "LessonScreen") data.tab = parseLessonTab(query.get("tab"));
  return JSON.stringify(data);
}

export function ComingSoonScreen({ screen }: { screen: string }) {
  const { t } = useStrings();
  const params = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const shell = useAppShell();
  const offerHome = !["OnboardingScreen", "AuthScreen", "HomeScreen", "InstallScreen"].includes(screen);
  return (
    <main className="status-screen coming-soon" data-screen={screen} data-route={routeData(screen, params, location.search)}>
      <ScreenReady />
      <StatusCard
        picture={<img className="coming-soon-logo" src="/logo.svg" alt="" width={88} height={88} />}
        title={t("readingComingSoon")}
        actions={
          <>
            <Button variant="primary" icon="palette" onClick={() => shell.openCustomize()}>
              {t("customizeTheme")}
            </Button>
            {offerHome && (
              <Button variant="ghost" icon="home" onClick={() => navigate(addresses.home())}>
                {t("returnToHomepage")}
              </Button>
            )}
          </>
        }
      />
    </main>
  );
}
