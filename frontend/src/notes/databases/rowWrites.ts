// The cell commits of one table. A commit changes the row's latest local data
// (not the data as last loaded, which lags behind writes still in flight),
// and each row's writes go out one after the other, so two quick commits in
// one row both survive and land in order. The local data is dropped once a
// list fetch that started after the row's last write answered has arrived:
// from then on the loaded data holds every commit. The answers count as the
// live query shows them: one is shown unless a later-started one already was.

import { withCell } from "./configs";

export type SendRow = (uuid: string, data: string) => Promise<unknown>;

interface RowState {
  data: Record<string, unknown>;
  pending: number;
  tail: Promise<unknown>;
  /** the clock when the last write answered; undefined while writes are pending */
  answeredAt?: number;
}

/** A row's data in the latest shown list answer, or undefined where it holds no such row. */
export type LoadedRow = (uuid: string) => Record<string, unknown> | undefined;

export class RowWrites {
  private rows = new Map<string, RowState>();
  private clock = 0;
  private shownFetch = -1;
  private latestLoaded: LoadedRow | null = null;

  constructor(
    private readonly send: SendRow,
    /** called when a row's local data changes or goes */
    private readonly onChange: () => void,
    /** asks for a list fetch: the one that lets a row's local data go */
    private readonly refetch: () => void = () => {},
  ) {}

  /** The row's data as shown: the local copy while one is kept, else what was loaded. */
  dataOf(uuid: string, loaded: Record<string, unknown>): Record<string, unknown> {
    return this.rows.get(uuid)?.data ?? loaded;
  }

  /**
   * Sets one cell (null removes it) and queues the whole object for the row.
   * Without local data it starts from the latest shown answer's row: the
   * screen may not have drawn that answer yet when the commit comes (its
   * `loaded` is then older, and lacks the cells that answer let go).
   */
  commit(uuid: string, loaded: Record<string, unknown>, field: string, value: unknown): Promise<void> {
    const existing = this.rows.get(uuid);
    const base = this.latestLoaded?.(uuid) ?? loaded;
    const state: RowState = existing ?? { data: base, pending: 0, tail: Promise.resolve() };
    state.data = withCell(state.data, field, value);
    state.pending++;
    state.answeredAt = undefined;
    this.rows.set(uuid, state);
    const text = JSON.stringify(state.data);
    const done = state.tail.then(() => this.send(uuid, text)).then(
      () => this.answered(uuid, state, true),
      () => this.answered(uuid, state, false),
    );
    state.tail = done;
    this.onChange();
    return done;
  }

  private answered(uuid: string, state: RowState, ok: boolean): void {
    state.pending--;
    if (state.pending > 0 || this.rows.get(uuid) !== state) return;
    if (ok) {
      state.answeredAt = this.clock++;
      this.refetch();
    } else {
      // a failed last write: show the stored state again, nothing will fetch for it
      this.rows.delete(uuid);
      this.onChange();
    }
  }

  /** Marks the start of a list fetch; give the mark to `fetched` when its answer arrives. */
  fetchStarted(): number {
    return this.clock++;
  }

  /**
   * A fetch that started at `mark` answered (its rows read through `loaded`):
   * rows whose last write answered before it are loaded.
   */
  fetched(mark: number, loaded?: LoadedRow): void {
    // an answer older than one already shown is not shown: it decides nothing
    if (mark < this.shownFetch) return;
    this.shownFetch = mark;
    if (loaded) this.latestLoaded = loaded;
    let dropped = false;
    for (const [uuid, state] of this.rows) {
      if (state.answeredAt !== undefined && state.answeredAt < mark) {
        this.rows.delete(uuid);
        dropped = true;
      }
    }
    if (dropped) this.onChange();
  }
}
