import { useStrings } from "@/app/i18n";

/** The curriculum's inline load error: "Failed to load more items." with "Try Again". */
export function ContentInlineError({ onRetry }: { onRetry: () => void }) {
  const { t } = useStrings();
  return (
    <div role="alert" className="content-preview-alert">
      <span>{t("sectioninlineerrorFailedToLoadMoreItems")}</span>{" "}
      <button type="button" onClick={onRetry}>
        {t("tryAgain")}
      </button>
    </div>
  );
}
