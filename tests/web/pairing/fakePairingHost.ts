// A scripted host for the pairing run: answers the four pairing commands from its fields,
// records every call, can fail a command or hold its next answer until the test releases it.

import type { PairingInfo, TransferStatus } from "../../../web/pairing/desktopPairing";

export interface HeldAnswer {
  release(): void;
}

export class FakePairingHost {
  calls: { cmd: string; args?: Record<string, unknown> }[] = [];
  info: PairingInfo = { host: "10.77.0.2", port: 38651, code: "AB12CD34", qr: "edl://pair?host=10.77.0.2&port=38651&code=AB12CD34" };
  status: TransferStatus = { in_progress: false, completed: false };
  revision = "";
  failing = new Set<string>();
  private held = new Map<string, Promise<void>>();

  invoke = async (cmd: string, args?: Record<string, unknown>): Promise<unknown> => {
    this.calls.push({ cmd, args });
    const gate = this.held.get(cmd);
    if (gate) {
      this.held.delete(cmd);
      await gate;
    }
    if (this.failing.has(cmd)) throw "échec de " + cmd;
    switch (cmd) {
      case "set_pairing_data":
        return null;
      case "pairing_info":
        return { ...this.info };
      case "pairing_transfer_status":
        return { ...this.status };
      case "import_revision":
        return this.revision;
      default:
        throw "Command " + cmd + " not found";
    }
  };

  /** The next call of `cmd` waits, then answers with the fields as they are at release. */
  hold(cmd: string): HeldAnswer {
    let release!: () => void;
    this.held.set(cmd, new Promise<void>((resolve) => (release = resolve)));
    return { release: () => release() };
  }

  commands(): string[] {
    return this.calls.map((call) => call.cmd);
  }
}
