import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CalyraClient } from "../../client/client";
import type { Capabilities } from "../../client/platform";
import type { HistoryEntryDto } from "../../client/types";
import { EntityHistoryList } from "./EntityHistoryList";
import { historyEntry } from "./testEntries";

class FakeClient extends CalyraClient {
  readonly platform = "test";
  readonly capabilities = {} as Capabilities;
  history: HistoryEntryDto[] = [];
  fail = false;
  calls: { uuid: string; beforeId: number | null | undefined; limit: number | undefined }[] = [];
  getEntityHistory = vi.fn(async (uuid: string, options: { beforeId?: number | null; limit?: number } = {}) => {
    this.calls.push({ uuid, beforeId: options.beforeId, limit: options.limit });
    if (this.fail) throw "no database open";
    const before = options.beforeId ?? Infinity;
    return this.history.filter((e) => e.id < before).slice(0, options.limit ?? 100);
  });
}

const tasks = (count: number, from = count) =>
  Array.from({ length: count }, (_, i) => historyEntry({ id: from - i, field: "title", value: JSON.stringify(`T${from - i}`) }));

const settle = () => act(async () => {});

describe("EntityHistoryList", { timeout: 60_000 }, () => {
  it("shows nothing before the first answer, then the empty text with its icon", async () => {
    const client = new FakeClient();
    const view = render(<EntityHistoryList client={client} uuid="l1" emptyText="No activity recorded for this list yet." />);
    expect(view.container.innerHTML).toBe("");
    await settle();
    expect(screen.getByText("No activity recorded for this list yet.")).toBeTruthy();
    expect(view.container.querySelector("svg")).toBeTruthy();
    expect(client.calls).toEqual([{ uuid: "l1", beforeId: null, limit: 100 }]);
  });

  it("defaults the empty text", async () => {
    render(<EntityHistoryList client={new FakeClient()} uuid="l1" />);
    await settle();
    expect(screen.getByText("No history yet.")).toBeTruthy();
  });

  it("writes time, origin and scope under each sentence, in that order, with the trailing element", async () => {
    const client = new FakeClient();
    const now = new Date();
    const stamp = new Date(now.getTime() - 5 * 60_000).toISOString().replace("T", " ").replace("Z", "");
    client.history = [
      historyEntry({
        id: 2,
        operation: "create",
        entityLabel: "T",
        opTimestamp: stamp,
        origin: "remote",
        deviceId: "abcdef0123",
        scopeUuid: "l1",
        scopeLabel: "Home",
      }),
    ];
    render(<EntityHistoryList client={client} uuid="l1" trailing={(item) => <button type="button">At {item.key}</button>} />);
    await settle();
    expect(screen.getByText("Added task “T”")).toBeTruthy();
    expect(screen.getByText("5 min ago · from abcdef01 · in Home")).toBeTruthy();
    expect(screen.getByRole("button", { name: "At op-2" })).toBeTruthy();
  });

  it("loads more in pages of 100 until a page is short, and merges new changes on top", async () => {
    const client = new FakeClient();
    client.history = tasks(150);
    render(<EntityHistoryList client={client} uuid="l1" />);
    await settle();
    expect(screen.getAllByRole("listitem")).toHaveLength(100);
    fireEvent.click(screen.getByRole("button", { name: "Load more" }));
    await settle();
    expect(client.calls[1]).toEqual({ uuid: "l1", beforeId: 51, limit: 100 });
    expect(screen.getAllByRole("listitem")).toHaveLength(150);
    expect(screen.queryByRole("button", { name: "Load more" })).toBeNull();

    client.history = [...tasks(2, 152), ...client.history];
    act(() => client.emitChange());
    await settle();
    const items = screen.getAllByRole("listitem");
    expect(items).toHaveLength(152);
    expect(items[0].textContent).toContain("Renamed task to “T152”");
    expect(items[151].textContent).toContain("Renamed task to “T1”");
  });

  it("keeps what it shows when a reload fails", async () => {
    const client = new FakeClient();
    client.history = tasks(3);
    render(<EntityHistoryList client={client} uuid="l1" />);
    await settle();
    client.fail = true;
    act(() => client.emitChange());
    await settle();
    expect(screen.getAllByRole("listitem")).toHaveLength(3);
  });

  it("starts afresh for another uuid", async () => {
    const client = new FakeClient();
    client.history = tasks(3);
    const view = render(<EntityHistoryList client={client} uuid="l1" />);
    await settle();
    client.history = [];
    view.rerender(<EntityHistoryList client={client} uuid="l2" />);
    await settle();
    expect(client.calls.at(-1)).toEqual({ uuid: "l2", beforeId: null, limit: 100 });
    expect(screen.getByText("No history yet.")).toBeTruthy();
  });
});
