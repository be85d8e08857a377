// One event stream from the core and host; screens listen by event name, and
// the payload's type comes from the catalogue with the event's declaration.
import type { EventName, EventPayloads } from "./generated/commands";

type Handler = (payload: unknown) => void;

const handlers = new Map<string, Set<Handler>>();
const subscribedNames = new Set<string>();
let source: EventSource | null = null;

function ensureSource(name: string) {
  if (typeof EventSource === "undefined") return;
  if (!source) source = new EventSource("/api/events");
  if (!subscribedNames.has(name)) {
    subscribedNames.add(name);
    source.addEventListener(name, (event) => {
      let payload: unknown = null;
      try {
        payload = JSON.parse((event as MessageEvent<string>).data);
      } catch {
        return;
      }
      for (const handler of handlers.get(name) ?? []) handler(payload);
    });
  }
}

// Returns the operation that stops delivery.
export function listen<K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void): () => void {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  set.add(handler as Handler);
  ensureSource(name);
  return () => {
    set!.delete(handler as Handler);
  };
}
