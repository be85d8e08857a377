// The page's one way to reach the core: invoke(name, args) posts to the
// loopback server and resolves with the command's result, or rejects with a
// CommandError carrying the system's own message.
import type { CommandArgs, CommandName, CommandResults } from "./generated/commands";

export class CommandError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = "CommandError";
    this.code = code;
  }
}

type ArgsParam<K extends CommandName> = {} extends CommandArgs[K] ? [args?: CommandArgs[K]] : [args: CommandArgs[K]];

export async function invoke<K extends CommandName>(name: K, ...params: ArgsParam<K>): Promise<CommandResults[K]> {
  let response: Response;
  try {
    response = await fetch(`/api/${name}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      credentials: "same-origin",
      body: JSON.stringify(params[0] ?? {}),
    });
  } catch {
    throw new CommandError("unavailable", "Lomaru is not responding. Please restart the program.");
  }
  const text = await response.text();
  let body: unknown = null;
  try {
    body = text ? JSON.parse(text) : null;
  } catch {
    throw new CommandError("internal", "Lomaru sent an answer that could not be read.");
  }
  if (!response.ok) {
    const failure = (body ?? {}) as { code?: string; message?: string };
    throw new CommandError(failure.code ?? "error", failure.message ?? `The command ${name} failed.`);
  }
  return body as CommandResults[K];
}
