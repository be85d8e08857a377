// The developer read counter's data: the document reads of this run, from the
// core's CloudStore, and the scopes shown beside the total.
import { invoke } from "@/bridge/invoke";
import type { CloudStoreReadStats } from "@/bridge/generated/commands";

export type ReadStats = CloudStoreReadStats;

export interface ReadStatsSource {
  readStats(): Promise<ReadStats>;
  resetReads(): Promise<void>;
}

export const coreReadStats: ReadStatsSource = {
  readStats: () => invoke("cloudStore.readStats"),
  resetReads: async () => {
    await invoke("cloudStore.resetReads");
  },
};

export const UNSCOPED = "unscoped";

/** The `count` scopes with the most reads, highest first (ties by name), without "unscoped". */
export function topScopes(readsByScope: Record<string, number>, count = 5): [string, number][] {
  return Object.entries(readsByScope)
    .filter(([scope, reads]) => scope !== UNSCOPED && reads > 0)
    .sort(([a, x], [b, y]) => y - x || (a < b ? -1 : a > b ? 1 : 0))
    .slice(0, count);
}
