// A component's call to the core, with its state: the result, the failure and
// whether a call runs. Only the newest call counts: a result that arrives
// after the arguments changed, after the component went away or after a newer
// call started is dropped, and so are its callbacks.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type DependencyList } from "react";
import { invoke } from "./invoke";
import type { CommandArgs, CommandName, CommandResults } from "./generated/commands";

export interface RequestState<T> {
  /** The newest result taken; it stays while a newer call runs and after a failure. */
  data: T | undefined;
  /** Why the newest call failed; null while it runs and after a success. */
  error: unknown;
  /** True while a call runs whose result would be taken. */
  loading: boolean;
  /** Calls again with the same arguments; what an earlier call brings is dropped. */
  reload(): void;
}

export interface RequestOptions<T> {
  /** Called with a result that is taken. */
  onSuccess?(data: T): void;
  /** Called with the failure of a call whose result would have been taken. */
  onError?(error: unknown): void;
}

/**
 * A request: it may ask `isCurrent()` before reporting progress of its own
 * (a first, partial answer), since a call can go stale while it runs.
 */
export type RequestFunction<T> = (isCurrent: () => boolean) => Promise<T>;

interface Outcome<T> {
  data: T | undefined;
  error: unknown;
  loading: boolean;
}

/**
 * Runs `request` now and whenever `deps` change; null runs nothing. For work
 * that is not one command (a loader over several, a service); a single
 * command takes `useCommand`.
 */
export function useRequest<T>(request: RequestFunction<T> | null, deps: DependencyList, options: RequestOptions<T> = {}): RequestState<T> {
  const [outcome, setOutcome] = useState<Outcome<T>>(() => ({ data: undefined, error: null, loading: request !== null }));
  // The number of the one call whose result is taken; any other call is stale.
  const takenCall = useRef(0);
  const latest = useRef({ request, options });
  useLayoutEffect(() => {
    latest.current = { request, options };
  });

  const start = useCallback((run: RequestFunction<T>) => {
    const call = ++takenCall.current;
    const isCurrent = () => takenCall.current === call;
    setOutcome((previous) => (previous.loading && previous.error === null ? previous : { data: previous.data, error: null, loading: true }));
    let pending: Promise<T>;
    try {
      pending = run(isCurrent);
    } catch (thrown) {
      pending = Promise.reject(thrown);
    }
    pending.then(
      (data) => {
        if (!isCurrent()) return;
        setOutcome({ data, error: null, loading: false });
        latest.current.options.onSuccess?.(data);
      },
      (reason: unknown) => {
        if (!isCurrent()) return;
        const error = reason ?? new Error("The request failed.");
        setOutcome((previous) => ({ data: previous.data, error, loading: false }));
        latest.current.options.onError?.(error);
      },
    );
  }, []);

  useEffect(() => {
    if (!request) {
      setOutcome((previous) => (previous.loading ? { ...previous, loading: false } : previous));
      return;
    }
    start(request);
    // New arguments or an unmount: whatever runs now is stale.
    return () => {
      takenCall.current += 1;
    };
    // The caller's deps say when the request runs again, as with useEffect.
  }, deps);

  const reload = useCallback(() => {
    const run = latest.current.request;
    if (run) start(run);
  }, [start]);

  return { ...outcome, reload };
}

type UntypedInvoke = (name: CommandName, args?: object) => Promise<unknown>;
type CommandArgsOf<K extends CommandName> = {} extends CommandArgs[K] ? CommandArgs[K] | undefined : CommandArgs[K];

/**
 * Calls the command `name` with `args` now and whenever either changes (by
 * value: a new object with the same content calls nothing); a null name
 * calls nothing.
 */
export function useCommand<K extends CommandName>(
  name: K | null,
  args: CommandArgsOf<K>,
  options?: RequestOptions<CommandResults[K]>,
): RequestState<CommandResults[K]> {
  const key = JSON.stringify(args ?? {});
  const call = name === null ? null : () => (invoke as UntypedInvoke)(name, args) as Promise<CommandResults[K]>;
  return useRequest(call, [name, key], options);
}
