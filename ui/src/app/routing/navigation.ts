// Moving between screens: push adds a history entry, replace does not.
import { useMemo } from "react";
import { useNavigate } from "react-router";
import { addresses } from "./addresses";

export function useAppNavigation() {
  const navigate = useNavigate();
  return useMemo(
    () => ({
      addresses,
      push: (to: string) => void navigate(to),
      replace: (to: string) => void navigate(to, { replace: true }),
    }),
    [navigate],
  );
}
