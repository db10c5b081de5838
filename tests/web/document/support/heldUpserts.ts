// Holds the page's row-1 upserts on their way to the host, as the bridge holds a call whose
// large text is still uploading: a held call reaches the host (and gets its reply) only when the
// test delivers it, or fails without reaching it.

import { UPSERT_STATE } from "../../../../web/document";
import type { HostInvoke } from "../../../../web/document";

export interface HeldUpsert {
  /** The document the call carries. */
  readonly document: unknown;
  deliver(): void;
  fail(error: string): void;
}

export interface HeldUpserts {
  invoke: HostInvoke;
  /** The upserts sent and not yet delivered or failed, oldest first. */
  held: HeldUpsert[];
  /** The documents of the upserts that reached the host, in the order they ran. */
  written: unknown[];
  /** Lets every step that waits on no held call run: whatever the store sends now is sent. */
  settle(): Promise<void>;
  /** Delivers the held calls, the newest first as the bridge delivers a small call begun after a large one, until none is held. */
  deliverNewestFirst(): Promise<void>;
}

export function holdUpserts(invoke: HostInvoke): HeldUpserts {
  const held: HeldUpsert[] = [];
  const written: unknown[] = [];
  const settle = () => new Promise<void>((resolve) => setImmediate(resolve));
  const take = (call: HeldUpsert) => held.splice(held.indexOf(call), 1);
  return {
    held,
    written,
    settle,
    async invoke(cmd, args) {
      if (args?.query !== UPSERT_STATE) return invoke(cmd, args);
      const document = JSON.parse(String((args.values as unknown[])[0]));
      await new Promise<void>((resolve, reject) => {
        const call: HeldUpsert = {
          document,
          deliver: () => (take(call), resolve()),
          fail: (error) => (take(call), reject(error)),
        };
        held.push(call);
      });
      written.push(document);
      return invoke(cmd, args);
    },
    async deliverNewestFirst() {
      await settle();
      while (held.length > 0) {
        held[held.length - 1].deliver();
        await settle();
      }
    },
  };
}
