// Load cycles of the console: every refresh asks all sections at once, and
// an answer counts only while its cycle is the latest, so a slow answer of an
// older cycle never overwrites a newer one.

import { errorText } from "../client/errorText";

export type Settled = { data: unknown } | { error: string };

export class LoadCycles {
  private latest = 0;

  /**
   * Starts a cycle: every request at once. `take` gets each answer or failure
   * text of a cycle that is still the latest, `done` the time the last of
   * them settled.
   */
  run<K extends string>(requests: Record<K, () => Promise<unknown>>, take: (key: K, result: Settled) => void, done: (at: number) => void): number {
    const cycle = ++this.latest;
    const settling = (Object.keys(requests) as K[]).map((key) =>
      Promise.resolve()
        .then(requests[key])
        .then(
          (data): Settled => ({ data }),
          (failure): Settled => ({ error: errorText(failure) }),
        )
        .then((result) => {
          if (this.isLatest(cycle)) take(key, result);
        }),
    );
    void Promise.all(settling).then(() => {
      if (this.isLatest(cycle)) done(Date.now());
    });
    return cycle;
  }

  isLatest(cycle: number): boolean {
    return cycle === this.latest;
  }

  /** No answer of a cycle started so far counts any more. */
  stop(): void {
    this.latest++;
  }
}
