// A stand-in for the desktop shell's script bridge that records every call and answers from a table.
import { act } from "@testing-library/react";
import type { EngineStatus } from "../../src/bridge/records";
import { NEW_URL_EVENT, type KestroShellBridge } from "../../src/bridge/shell";

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** An answer: a value resolves the call; `reject(...)` rejects it. */
export type Responder = (args: Record<string, unknown>) => unknown;

export class Rejection {
  constructor(readonly value: unknown) {}
}

export function reject(value: unknown): Rejection {
  return new Rejection(value);
}

export const NOT_INSTALLED: EngineStatus = {
  platform: "macos",
  installed: false,
  session: "unknown",
  kestroRunning: false,
  injectorAlive: false,
  themeName: "",
  detail: "",
};

export const INSTALLED: EngineStatus = { ...NOT_INSTALLED, installed: true, session: "inactive" };

export interface FakeShell {
  calls: RecordedCall[];
  /** Names of the calls in the order in which they were made. */
  names(): string[];
  respond(cmd: string, responder: Responder): void;
  /** Delivers an event as the native side would. */
  emit(event: string, payload: unknown): void;
  listenerCount(event: string): number;
  /**
   * Lets the page run until it stops making progress: every answer that can arrive has arrived,
   * and the calls and renders that followed have happened. Waits by the page's own steps, never by
   * a clock, so a slow or loaded machine changes how long it takes, not what it sees. An answer
   * held back by the test (a deferred promise) stays pending.
   */
  settled(): Promise<void>;
}

// The page sends some calls with the next animation frame (artwork reads), so a turn of
// `settled` lasts one frame. Taken before any test can replace it with a spy of its own.
const realFrame = window.requestAnimationFrame?.bind(window);
const nextFrame = (then: () => void) => (realFrame ? realFrame(() => then()) : then());

/** Installs the fake as `window.__KESTRO_SHELL__`; `removeFakeShell` takes it away again. */
export function installFakeShell(responders: Record<string, Responder> = {}): FakeShell {
  const calls: RecordedCall[] = [];
  const table = new Map<string, Responder>(
    Object.entries({
      engine_status: () => NOT_INSTALLED,
      list_installed_themes: () => [],
      "shell|launch_urls": () => null,
      ...responders,
    }),
  );
  const listeners = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  let nextId = 1;
  let answered = 0;

  const answer = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    calls.push({ cmd, args });
    try {
      const responder = table.get(cmd);
      if (responder === undefined) {
        throw `Command ${cmd} not found`;
      }
      const result = await responder(args);
      if (result instanceof Rejection) {
        throw result.value;
      }
      return result;
    } finally {
      answered += 1;
    }
  };

  const bridge: KestroShellBridge = {
    invoke: (cmd, args = {}) => answer(cmd, args),
    listen: async (event, handler) => {
      calls.push({ cmd: "shell|listen", args: { event } });
      const id = nextId++;
      listeners.set(id, { event, handler });
      return id;
    },
    unlisten: async (event, id) => {
      calls.push({ cmd: "shell|unlisten", args: { event, id } });
      listeners.delete(id);
    },
  };
  window.__KESTRO_SHELL__ = bridge;

  return {
    calls,
    names: () => calls.map((call) => call.cmd),
    respond: (cmd, responder) => {
      table.set(cmd, responder);
    },
    emit: (event, payload) => {
      for (const listener of listeners.values()) {
        if (listener.event === event) {
          listener.handler(payload);
        }
      }
    },
    listenerCount: (event) => [...listeners.values()].filter((listener) => listener.event === event).length,
    settled: async () => {
      for (;;) {
        const progress = calls.length + answered;
        // One task turn runs every promise reaction that is ready; act then commits the renders
        // and effects that they caused, which may make further calls.
        await act(async () => {
          await new Promise((resolve) => nextFrame(() => setTimeout(resolve, 0)));
        });
        if (calls.length + answered === progress) {
          return;
        }
      }
    },
  };
}

export function removeFakeShell(): void {
  delete window.__KESTRO_SHELL__;
}

export { NEW_URL_EVENT };
