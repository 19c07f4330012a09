import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import { clearIntentsForTests, postIntent } from "../shell/kit/intents";
import { PaneContext, type PaneContextValue } from "../shell/kit/paneContext";
import { ShellContext, type ShellContextValue } from "../shell/kit/shellContext";
import { CalendarModule } from "./CalendarModule";
import { monthHeading, monthOf } from "./month";

const calendars = [
  { id: 1, uuid: "c1", name: "Work", color: "#ff0000" },
  { id: 2, uuid: "c2", name: "Home", color: null },
];

function renderModule() {
  const slot = document.createElement("div");
  document.body.append(slot);
  const shell = { sidebarSlot: slot, narrow: false, closeDrawer() {}, openDrawer() {} } as unknown as ShellContextValue;
  const pane: PaneContextValue = { id: "a", index: 0, moduleId: "calendar", isActive: true };
  render(
    <ShellContext.Provider value={shell}>
      <PaneContext.Provider value={pane}>
        <CalendarModule pane={pane} />
      </PaneContext.Provider>
    </ShellContext.Provider>,
  );
  return { sidebar: within(slot) };
}

const heading = () => screen.getByRole("heading", { name: /\d{4}/ }).textContent;
const current = (sidebar: ReturnType<typeof within>) =>
  sidebar.getAllByRole("button").filter((b: HTMLElement) => b.getAttribute("aria-current") === "true").map((b: HTMLElement) => b.textContent);

beforeEach(() => {
  const mock = mockBridge();
  mock.reset();
  resetClientForTests();
  clearIntentsForTests();
  document.body.innerHTML = "";
  mock.respond("list_calendars", calendars);
  for (const c of ["list_events_in_range", "list_tasks_due_in_range", "list_tasks_completed_in_range", "list_lists", "list_note_tags", "list_entity_tags", "list_vaults"]) {
    mock.respond(c, []);
  }
});

describe("CalendarModule", () => {
  it.each([
    ["an event in another year shows its month", "2027-07-04 09:00:00", { year: 2027, month: 6 }],
    ["an invalid date keeps the month", "2027-13-40", null],
  ])("reveal: %s and returns to “All”", async (_name, startAt, month) => {
    const { sidebar } = renderModule();
    fireEvent.click(await sidebar.findByRole("button", { name: "Home" }));
    expect(current(sidebar)).toEqual(["Home"]);
    const before = heading();
    act(() => postIntent({ kind: "calendar:reveal-event", calendarId: 2, startAt }));
    expect(heading()).toBe(month ? monthHeading(month) : before);
    expect(current(sidebar)).toEqual(["All"]);
  });

  it("shows the intent posted before it mounted", async () => {
    postIntent({ kind: "calendar:reveal-event", calendarId: 1, startAt: "2025-01-15" }, "a");
    renderModule();
    expect(heading()).toBe(monthHeading({ year: 2025, month: 0 }));
  });

  it("moves by a month with the arrows", () => {
    renderModule();
    const now = monthOf(new Date());
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous month" }));
    expect(heading()).toBe(monthHeading(monthOf(new Date(now.year, now.month + 1, 1))));
  });

  it("keeps the typed title and shows the error when the event cannot be made", async () => {
    mockBridge().fail("add_event", "calendar is read-only");
    mockBridge().respond("plugin:dialog|message", true);
    renderModule();
    await screen.findAllByText("Work");
    const title = screen.getByLabelText("New event title") as HTMLInputElement;
    await waitFor(() => expect(title.disabled).toBe(false));
    fireEvent.change(title, { target: { value: "  Standup " } });
    fireEvent.change(screen.getByLabelText("Event date"), { target: { value: "2026-02-03" } });
    fireEvent.submit(title.form!);
    await waitFor(() => expect(mockBridge().callsOf("plugin:dialog|message")).toHaveLength(1));
    expect(mockBridge().callsOf("add_event")).toEqual([{ calendarId: 1, title: "Standup", startAt: "2026-02-03" }]);
    expect(mockBridge().callsOf("plugin:dialog|message")[0]).toMatchObject({ message: "calendar is read-only" });
    expect(title.value).toBe("  Standup ");
  });

  it("adds to the chosen calendar and clears only the title", async () => {
    mockBridge().respond("add_event", 7);
    const { sidebar } = renderModule();
    fireEvent.click(await sidebar.findByRole("button", { name: "Home" }));
    const title = screen.getByLabelText("New event title") as HTMLInputElement;
    fireEvent.change(title, { target: { value: "Plumber" } });
    fireEvent.change(screen.getByLabelText("Event date"), { target: { value: "2026-02-05" } });
    fireEvent.submit(title.form!);
    await waitFor(() => expect(title.value).toBe(""));
    expect(mockBridge().callsOf("add_event")).toEqual([{ calendarId: 2, title: "Plumber", startAt: "2026-02-05" }]);
    expect((screen.getByLabelText("Event date") as HTMLInputElement).value).toBe("2026-02-05");
  });

  it("keeps the calendar name and shows the error when the calendar cannot be made", async () => {
    mockBridge().fail("add_calendar", "name taken");
    mockBridge().respond("plugin:dialog|message", true);
    const { sidebar } = renderModule();
    const field = (await sidebar.findByPlaceholderText("New calendar…")) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "Work" } });
    fireEvent.submit(field.form!);
    await waitFor(() => expect(mockBridge().callsOf("plugin:dialog|message")).toHaveLength(1));
    expect(mockBridge().callsOf("add_calendar")).toEqual([{ name: "Work" }]);
    expect(field.value).toBe("Work");
  });

  it("right-clicking a calendar opens its tag menu, which tags the calendar; a vaulted calendar has none", async () => {
    const mock = mockBridge();
    mock.respond("list_note_tags", [
      { id: 1, uuid: "t1", name: "urgent", color: "#ff0000" },
      { id: 2, uuid: "t2", name: "family", color: null },
    ]);
    mock.respond("list_entity_tags", [{ entityKind: "calendar", entityUuid: "c1", tagUuid: "t1" }]);
    mock.respond("list_vaults", [{ uuid: "v1", name: "Private", apps: ["calendar"], locked: false }]);
    mock.respond("list_vault_members", ["c2"]);
    mock.respond("add_entity_tag", null);
    const { sidebar } = renderModule();
    const vaults = await sidebar.findByRole("region", { name: "Vaults" });
    const vaulted = await within(vaults).findByRole("button", { name: "Home" });
    fireEvent.contextMenu(vaulted);
    expect(screen.queryByPlaceholderText("Find or create a tag…")).toBeNull();

    fireEvent.contextMenu(sidebar.getByRole("button", { name: "Work" }), { clientX: 40, clientY: 90 });
    await screen.findByPlaceholderText("Find or create a tag…");
    expect(screen.getByRole("button", { name: "urgent" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "family" }));
    await waitFor(() => expect(mock.callsOf("add_entity_tag")).toHaveLength(1));
    expect(mock.callsOf("add_entity_tag")[0]).toMatchObject({ entityKind: "calendar", entityUuid: "c1", tagUuid: "t2" });
  });
});
