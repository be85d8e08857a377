// The loading page: the background only, while a screen or the account state loads.
export function LoadingPage() {
  return <div className="loading-page" aria-busy="true" />;
}
