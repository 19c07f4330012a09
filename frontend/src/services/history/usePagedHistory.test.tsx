import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { CalyraClient } from "../../client/client";
import type { Capabilities } from "../../client/platform";
import type { HistoryEntryDto } from "../../client/types";
import { historyEntry } from "./testEntries";
import { usePagedHistory, type HistoryPageReader, type PagedHistory } from "./usePagedHistory";

class BareClient extends CalyraClient {
  readonly platform = "test";
  readonly capabilities = {} as Capabilities;
}

/** A reader whose answers the test gives, one pending request at a time. */
function pendingReader() {
  const requests: { beforeId: number | null; resolve(page: HistoryEntryDto[]): void; reject(e: unknown): void }[] = [];
  const read: HistoryPageReader = (beforeId) => new Promise((resolve, reject) => requests.push({ beforeId, resolve, reject }));
  return { read, requests };
}

const ids = (...list: number[]) => list.map((id) => historyEntry({ id }));

function Probe({ client, read, out }: { client: CalyraClient; read: HistoryPageReader; out: { current: PagedHistory | null } }) {
  out.current = usePagedHistory(client, read, 2);
  return null;
}

describe("usePagedHistory", () => {
  it("keeps only the latest first page when answers arrive out of order", async () => {
    const client = new BareClient();
    const { read, requests } = pendingReader();
    const out = { current: null as PagedHistory | null };
    render(<Probe client={client} read={read} out={out} />);
    act(() => client.emitChange());
    await act(async () => requests[1].resolve(ids(9, 8)));
    await act(async () => requests[0].resolve(ids(5, 4)));
    expect(out.current!.entries.map((e) => e.id)).toEqual([9, 8]);
    expect(out.current!.loaded).toBe(true);
  });

  it("drops what was asked for an earlier reader, and starts the new one empty", async () => {
    const client = new BareClient();
    const first = pendingReader();
    const second = pendingReader();
    const out = { current: null as PagedHistory | null };
    const view = render(<Probe client={client} read={first.read} out={out} />);
    await act(async () => first.requests[0].resolve(ids(9, 8)));
    act(() => out.current!.loadOlder());
    expect(first.requests[1].beforeId).toBe(8);
    view.rerender(<Probe client={client} read={second.read} out={out} />);
    expect(out.current).toMatchObject({ entries: [], loaded: false, exhausted: false });
    await act(async () => first.requests[1].resolve(ids(7, 6)));
    expect(out.current!.entries).toEqual([]);
    await act(async () => second.requests[0].resolve(ids(3)));
    expect(out.current).toMatchObject({ entries: ids(3), loaded: true, exhausted: true });
  });

  it("lets a failed older page be asked for again, and asks once while one is pending", async () => {
    const client = new BareClient();
    const { read, requests } = pendingReader();
    const out = { current: null as PagedHistory | null };
    render(<Probe client={client} read={read} out={out} />);
    await act(async () => requests[0].resolve(ids(9, 8)));
    act(() => out.current!.loadOlder());
    act(() => out.current!.loadOlder());
    expect(requests).toHaveLength(2);
    await act(async () => requests[1].reject("no database open"));
    expect(out.current!.entries.map((e) => e.id)).toEqual([9, 8]);
    act(() => out.current!.loadOlder());
    await act(async () => requests[2].resolve(ids(7)));
    expect(out.current!.entries.map((e) => e.id)).toEqual([9, 8, 7]);
    expect(out.current!.exhausted).toBe(true);
  });
});

describe("usePagedHistory with a malformed answer", () => {
  it("treats an answer that is no list as a failed read", async () => {
    const client = new BareClient();
    const { read, requests } = pendingReader();
    const out = { current: null as PagedHistory | null };
    render(<Probe client={client} read={read} out={out} />);
    await act(async () => requests[0].resolve(null as unknown as HistoryEntryDto[]));
    expect(out.current).toMatchObject({ entries: [], loaded: false });
  });
});
