import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import type { TaskDto } from "../client/types";
import { isDateText } from "./DueDateField";
import { TaskDetailsPanel, type DetailsSend } from "./TaskDetailsPanel";
import { task } from "./testData";

let send: { [K in keyof DetailsSend]: Mock<DetailsSend[K]> };

beforeEach(() => {
  mockBridge().reset();
  resetClientForTests();
  mockBridge().respond("list_note_tags", []);
  mockBridge().respond("list_entity_tags", []);
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const ok = <F extends (...args: never[]) => Promise<unknown>>() => vi.fn<F>((async () => undefined) as unknown as F);
  send = { setTitle: ok(), setNotes: ok(), setDueDate: ok(), setRecurrence: ok(), addSubtask: ok() };
});
afterEach(() => {
  vi.useRealTimers();
  resetClientForTests();
});

const A = task(1, { title: "Pay rent", dueDate: "2027-01-31", notes: "by transfer" });
const B = task(2, { title: "Call Ana" });

function show(t: TaskDto, tasks: TaskDto[] = [A, B]) {
  const props = { tasks, overlay: false, send, write: (p: Promise<unknown>) => void p.catch(() => {}), onToggleComplete: vi.fn(), onOpen: vi.fn(), onClose: vi.fn() };
  const view = render(<TaskDetailsPanel task={t} {...props} />);
  return { ...view, props, rerenderWith: (next: TaskDto, all = tasks) => view.rerender(<TaskDetailsPanel task={next} {...props} tasks={all} />) };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const wait = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

describe("details saves", () => {
  it("sends the title once, 400 ms after the last of several keystrokes, untrimmed", async () => {
    show(A);
    fireEvent.focus(field("Title"));
    type("Title", "P");
    await wait(300);
    type("Title", "Pa");
    await wait(300);
    type("Title", "Pay ");
    await wait(399);
    expect(send.setTitle).not.toHaveBeenCalled();
    await wait(1);
    expect(send.setTitle.mock.calls).toEqual([[1, "Pay "]]);
  });

  it.each([["Title", "setTitle"], ["Notes", "setNotes"]] as const)("leaving %s sends at once and only once", async (label, method) => {
    show(A);
    fireEvent.focus(field(label));
    type(label, "");
    fireEvent.blur(field(label));
    await wait(1000);
    expect(send[method].mock.calls).toEqual([[1, ""]]);
  });

  it("sends the due date 3000 ms after the last change, empty as null", async () => {
    show(A);
    fireEvent.focus(field("Due date"));
    type("Due date", "2027-02-01");
    await wait(2000);
    type("Due date", "");
    await wait(2999);
    expect(send.setDueDate).not.toHaveBeenCalled();
    await wait(1);
    expect(send.setDueDate.mock.calls).toEqual([[1, null]]);
  });

  it("does not send a date half typed, and keeps it in the field", async () => {
    show(A);
    fireEvent.focus(field("Due date"));
    type("Due date", "2027-02-3");
    fireEvent.blur(field("Due date"));
    await wait(5000);
    expect(send.setDueDate).not.toHaveBeenCalled();
    expect(field("Due date").value).toBe("2027-02-3");
  });

  it("sends a waiting due date when the panel closes", async () => {
    const view = show(A);
    type("Due date", "2027-03-04");
    view.unmount();
    expect(send.setDueDate.mock.calls).toEqual([[1, "2027-03-04"]]);
    await wait(5000);
    expect(send.setDueDate).toHaveBeenCalledTimes(1);
  });

  it("a title still waiting when the panel switches task is saved for the task it was typed in", async () => {
    const view = show(A);
    fireEvent.focus(field("Title"));
    type("Title", "Pay the rent");
    view.rerenderWith(B);
    expect(field("Title").value).toBe("Call Ana");
    await wait(400);
    expect(send.setTitle.mock.calls).toEqual([[1, "Pay the rent"]]);
  });

  it("keeps a focused field's text over new data and takes the record's in an unfocused one", async () => {
    const view = show(A);
    fireEvent.focus(field("Title"));
    type("Title", "Pay rent now");
    view.rerenderWith({ ...A, title: "Renamed elsewhere", notes: "new notes" });
    expect(field("Title").value).toBe("Pay rent now");
    expect(field("Notes").value).toBe("new notes");
  });

  it("keeps a due date waiting to be sent over new data", async () => {
    const view = show(A);
    type("Due date", "2027-05-05");
    view.rerenderWith({ ...A, dueDate: "2027-01-01" });
    expect(field("Due date").value).toBe("2027-05-05");
  });
});

describe("isDateText", () => {
  it.each([
    ["2027-03-04", true],
    ["2028-02-29", true],
    ["2027-02-29", false],
    ["2027-13-01", false],
    ["2027-3-4", false],
    ["03/04/2027", false],
    ["", false],
  ])("%j is %s", (text, ok) => expect(isDateText(text)).toBe(ok));
});

describe("repeat editor", () => {
  it("without a due date shows only the hint", () => {
    show(B);
    expect(screen.getByText("Set a due date to make this task repeat.")).toBeTruthy();
    expect(screen.queryByLabelText("Repeat cadence")).toBeNull();
  });

  it("writes the rule at each change and names the cadences for the interval", async () => {
    const view = show(A);
    fireEvent.change(field("Repeat cadence"), { target: { value: "months" } });
    expect(send.setRecurrence.mock.calls.at(-1)).toEqual([1, '{"type":"months","n":1,"day":31}']);
    expect(screen.getByText("Completing this task spawns the next occurrence.")).toBeTruthy();
    view.rerenderWith({ ...A, recurrence: '{"type":"months","n":1,"day":31}' });
    fireEvent.focus(field("Repeat interval"));
    type("Repeat interval", "0");
    expect(send.setRecurrence.mock.calls.at(-1)).toEqual([1, '{"type":"months","n":1,"day":31}']);
    type("Repeat interval", "3");
    expect(send.setRecurrence.mock.calls.at(-1)).toEqual([1, '{"type":"months","n":3,"day":31}']);
    const options = [...(field("Repeat cadence") as unknown as HTMLSelectElement).options].map((o) => o.text);
    expect(options).toEqual(["Never", "Every 3 days", "Every 3 weeks", "Every 3 months", "Monthly on day…"]);
    fireEvent.change(field("Repeat cadence"), { target: { value: "day_of_month" } });
    type("Day of month", "45");
    expect(send.setRecurrence.mock.calls.at(-1)).toEqual([1, '{"type":"day_of_month","day":31}']);
    fireEvent.change(field("Repeat cadence"), { target: { value: "none" } });
    expect(send.setRecurrence.mock.calls.at(-1)).toEqual([1, null]);
    expect(screen.queryByText("Completing this task spawns the next occurrence.")).toBeNull();
  });
});

describe("subtasks", () => {
  const kids = [
    task(12, { parentId: 1, title: "Second", position: 2000, completed: true }),
    task(11, { parentId: 1, title: "First", position: 2000 }),
    task(13, { parentId: 1, title: "Gone", archivedAt: "2027-01-01 00:00:00" }),
  ];

  it("lists the live subtasks in order with their progress; a title opens one, the tick completes it", () => {
    const view = show(A, [A, B, ...kids]);
    expect(screen.getByText("1 of 2")).toBeTruthy();
    const titles = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(titles).toEqual(["First", "Second"]);
    fireEvent.click(screen.getByRole("button", { name: "First" }));
    expect(view.props.onOpen).toHaveBeenCalledWith(kids[1]);
    fireEvent.click(screen.getAllByRole("button", { name: "Mark incomplete" })[0]);
    expect(view.props.onToggleComplete).toHaveBeenCalledWith(kids[0]);
  });

  it("adds a trimmed subtask on Enter or on leaving, never a blank one", () => {
    show(A);
    const input = field("Add a subtask");
    fireEvent.change(input, { target: { value: "  Buy stamps " } });
    const enter = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });
    act(() => void input.dispatchEvent(enter));
    expect(enter.defaultPrevented).toBe(true);
    expect(input.value).toBe("");
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.blur(input);
    fireEvent.change(input, { target: { value: "Post it" } });
    fireEvent.blur(input);
    expect(send.addSubtask.mock.calls).toEqual([[1, "Buy stamps"], [1, "Post it"]]);
  });
});
