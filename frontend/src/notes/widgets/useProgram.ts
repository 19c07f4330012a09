import { useCallback, useMemo, useSyncExternalStore } from "react";
import type { NotePageDto } from "../../client/types";
import { buildPageScope, parseBindings, runProgram, type EvalEnv, type PageScope, type RunResult } from "./evaluate";
import { noteBlockRowsCache, type RowsClient } from "./rowsCache";

/** The row cache's version, subscribed for as long as the caller is shown. */
export function useRowsVersion(client: RowsClient | null): number {
  const subscribe = useCallback((listener: () => void) => (client ? noteBlockRowsCache.subscribe(client, listener) : () => {}), [client]);
  return useSyncExternalStore(subscribe, () => noteBlockRowsCache.version);
}

/** Scopes of pages built from the cached rows, each page built once per cache version. */
export function useScopes(client: RowsClient | null, pages: readonly NotePageDto[]): EvalEnv {
  const version = useRowsVersion(client);
  return useMemo(() => {
    const built = new Map<string, PageScope | null>();
    const scopeOf = (uuid: string): PageScope | null => {
      if (!built.has(uuid)) {
        const rows = noteBlockRowsCache.getRows(uuid);
        built.set(uuid, rows ? buildPageScope(uuid, rows) : null);
      }
      return built.get(uuid) ?? null;
    };
    return { pages, scopeOf };
    // a new version means new rows: the scopes are built again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [version, pages]);
}

/** The program run against the current page's cached scope; null until that page's rows are cached. */
export function useProgram(source: string, bindings: string, pageUuid: string, env: EvalEnv): RunResult | null {
  return useMemo(() => {
    const scope = env.scopeOf(pageUuid);
    return scope ? runProgram(source, parseBindings(bindings), scope, env) : null;
  }, [source, bindings, pageUuid, env]);
}
