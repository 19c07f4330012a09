// A field's save that waits for a pause in typing. Each instance belongs to
// one task: a save still waiting when the panel moves on is sent, when its
// time comes, for the task it was typed in.

export interface TimedSave<T> {
  /** Keeps the value and restarts the wait. */
  change(value: T): void;
  /** Sends a waiting value at once; nothing when none waits. */
  flush(): void;
  readonly pending: boolean;
}

export function timedSave<T>(delayMs: number, send: (value: T) => void): TimedSave<T> {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let value: T;
  const flush = () => {
    if (timer === null) return;
    clearTimeout(timer);
    timer = null;
    send(value);
  };
  return {
    change(next) {
      value = next;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
    get pending() {
      return timer !== null;
    },
  };
}
