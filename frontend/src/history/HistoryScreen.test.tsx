import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import type { HistoryEntryDto } from "../client/types";
import { historyEntry } from "../services/history/testEntries";
import { AppRoutes } from "../shell/AppRoutes";
import { AuthContext } from "../shell/auth/useAuth";
import { clearIntentsForTests, takeIntent } from "../shell/kit/intents";

function Location() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

function historyPage() {
  return render(
    <MemoryRouter initialEntries={["/history"]}>
      <AuthContext.Provider value={{ email: "a@b.c", signOut: async () => {} }}>
        <AppRoutes />
        <Location />
      </AuthContext.Provider>
    </MemoryRouter>,
  );
}

/** Serves `history_feed` from `entries` (newest first) as the native side pages it. */
function serve(entries: () => HistoryEntryDto[]) {
  mockBridge().handle("history_feed", ({ beforeId, limit, entityTypes }) =>
    entries()
      .filter((e) => (beforeId === null || e.id < beforeId) && (entityTypes.length === 0 || entityTypes.includes(e.entityType)))
      .slice(0, limit),
  );
}

const now = () => new Date().toISOString().replace("T", " ").replace("Z", "");
const tasks = (count: number, fields: Partial<HistoryEntryDto> = {}) =>
  Array.from({ length: count }, (_, i) =>
    historyEntry({ id: count - i, operation: "create", entityLabel: `T${count - i}`, opTimestamp: now(), scopeUuid: "l1", scopeLabel: "Home", ...fields }),
  );
const feedCalls = () => mockBridge().callsOf("history_feed");
const settle = () => act(async () => {});
const rowTexts = () => screen.queryAllByRole("listitem").map((li) => li.textContent);

beforeEach(() => {
  mockBridge().reset();
  resetClientForTests();
  clearIntentsForTests();
  // the virtual list draws what fits its box, which jsdom gives no size
  vi.spyOn(Element.prototype, "clientHeight", "get").mockReturnValue(2000);
  vi.spyOn(Element.prototype, "clientWidth", "get").mockReturnValue(1000);
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockReturnValue({ height: 40, width: 1000 } as DOMRect);
});
afterEach(() => resetClientForTests());

// The whole shell renders in jsdom here, which a busy machine makes slow.
describe("History screen", { timeout: 60_000 }, () => {
  it("asks for the newest 200 of every type, and for a module's types once it is toggled", async () => {
    serve(() => [historyEntry({ id: 2, entityType: "event", opTimestamp: now() }), ...tasks(1)]);
    historyPage();
    await settle();
    expect(feedCalls()).toEqual([{ beforeId: null, limit: 200, entityTypes: [] }]);
    expect(screen.getByRole("heading", { name: "Today" })).toBeTruthy();
    expect(rowTexts()).toHaveLength(3);

    const apps = screen.getByRole("group", { name: "Apps" });
    expect(within(apps).getAllByRole("button", { pressed: true })).toHaveLength(7);
    fireEvent.click(within(apps).getByRole("button", { name: "Todo" }));
    expect(rowTexts()).toEqual([]);
    await settle();
    expect(feedCalls()[1]).toEqual({ beforeId: null, limit: 200, entityTypes: ["task", "list", "section"] });
    expect(within(apps).getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toEqual(["Todo"]);
    expect(rowTexts().slice(1)).toEqual(["Added task “T1”just now · in Home"]);

    fireEvent.click(within(apps).getByRole("button", { name: "Tags" }));
    await settle();
    expect(feedCalls()[2].entityTypes).toEqual(["task", "list", "section", "entity_tag"]);
    fireEvent.click(screen.getByRole("button", { name: "Show all" }));
    await settle();
    expect(feedCalls()[3].entityTypes).toEqual([]);
    expect(screen.queryByRole("button", { name: "Show all" })).toBeNull();
  });

  it("filters by source without loading, and says so when nothing is left", async () => {
    serve(() => tasks(200));
    historyPage();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Other devices" }));
    await settle();
    expect(feedCalls()).toHaveLength(1);
    expect(screen.getByText("Nothing recorded yet — changes appear here as you work.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Load older changes" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "This device" }));
    expect(screen.queryByText("Nothing recorded yet — changes appear here as you work.")).toBeNull();
  });

  it("loads older pages until one is short", async () => {
    const entries = tasks(250);
    serve(() => entries);
    historyPage();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Load older changes" }));
    await settle();
    expect(feedCalls()[1]).toEqual({ beforeId: 51, limit: 200, entityTypes: [] });
    expect(screen.queryByRole("button", { name: "Load older changes" })).toBeNull();

  });

  it("puts new changes on top after a change notification", async () => {
    let entries = tasks(3);
    serve(() => entries);
    historyPage();
    await settle();
    entries = [historyEntry({ id: 4, operation: "delete", entityLabel: "Gone", opTimestamp: now() }), ...entries];
    act(() => mockBridge().emit("changed"));
    await settle();
    expect(feedCalls()[1]).toEqual({ beforeId: null, limit: 200, entityTypes: [] });
    expect(rowTexts()).toEqual([
      "Today",
      "Deleted task “Gone”just now",
      "Added task “T3”just now · in Home",
      "Added task “T2”just now · in Home",
      "Added task “T1”just now · in Home",
    ]);
  });

  it("opens the list of a task row in Todo, and does not make tag rows buttons", async () => {
    serve(() => [historyEntry({ id: 2, entityType: "entity_tag", operation: "create", opTimestamp: now() }), ...tasks(1)]);
    const lists = [
      { id: 1, uuid: "l0", name: "Inbox", parentId: null, position: 1000, kind: "list" },
      { id: 2, uuid: "l1", name: "Home", parentId: null, position: 2000, kind: "list" },
    ];
    mockBridge().handle("list_lists", () => lists);
    historyPage();
    await settle();
    expect(screen.queryByRole("button", { name: /Added a tag/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Added task “T1”/ }));
    await settle();
    expect(screen.getByTestId("location").textContent).toBe("/todo");
    // the Todo page takes the intent and opens the row's list
    await settle();
    expect(takeIntent("todo:open-list")).toBeNull();
    expect(localStorage.getItem("qiro_todo_active_list")).toBe("l1");
  });

  it("shows the empty text for an empty history, and nothing to load", async () => {
    serve(() => []);
    historyPage();
    await settle();
    expect(screen.getByText("Nothing recorded yet — changes appear here as you work.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Load older changes" })).toBeNull();
  });
});
