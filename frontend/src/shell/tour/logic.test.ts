import { describe, expect, it } from "vitest";
import { placeCard } from "./placement";
import { anchorOf, STEPS, stepsFor, TIPS } from "./steps";
import { chooseTip, recordShow, retireTip } from "./tips";
import { defaultState, parseState, type TourState } from "./tourState";

const DAY = 86_400_000;
const NOW = 1_800_000_000_000;

describe("reading the learning state", () => {
  it.each([
    ["null", null, defaultState()],
    ["garbage", "{not json", defaultState()],
    ["an array", "[1,2]", defaultState()],
    ["a number", "5", defaultState()],
    ["mode x", JSON.stringify({ v: 1, mode: "x", tips: {} }), defaultState()],
    ["mode off kept", JSON.stringify({ mode: "off" }), { v: 1, mode: "off", tips: {} }],
    ["times only numbers", JSON.stringify({ tourCompletedAt: "5", lastTipAt: 7 }), { v: 1, mode: "auto", tips: {}, lastTipAt: 7 }],
    ["shows only numbers", JSON.stringify({ tips: { a: { shows: ["a", 5] } } }), { v: 1, mode: "auto", tips: { a: { shows: [5] } } }],
    ["retired yes dropped", JSON.stringify({ tips: { a: { shows: [1], retired: "yes" } } }), { v: 1, mode: "auto", tips: { a: { shows: [1] } } }],
    ["retired true kept", JSON.stringify({ tips: { a: { shows: [1], retired: true } } }), { v: 1, mode: "auto", tips: { a: { shows: [1], retired: true } } }],
    ["shows not a list", JSON.stringify({ tips: { a: { shows: 3 }, b: 4 } }), { v: 1, mode: "auto", tips: { a: { shows: [] } } }],
  ])("%s", (_name, text, expected) => {
    expect(parseState(text)).toEqual(expected);
  });
});

const withShows = (id: string, shows: number[], extra: Partial<TourState> = {}): TourState => ({
  ...defaultState(),
  tips: { [id]: { shows } },
  ...extra,
});

describe("choosing a tip", () => {
  const todo = { now: NOW, module: "todo", narrow: false };
  it.each<[string, TourState, string | null]>([
    ["never shown → the first todo tip", defaultState(), "todo-subtasks"],
    ["one show 2 days ago → the next tip", withShows("todo-subtasks", [NOW - 2 * DAY]), "todo-recurrence"],
    ["second show 9 days ago → not", withShows("todo-subtasks", [NOW - 20 * DAY, NOW - 9 * DAY]), "todo-recurrence"],
    ["three shows → never", withShows("todo-subtasks", [1, 2, 3]), "todo-recurrence"],
    ["retired → never", { ...defaultState(), tips: { "todo-subtasks": { shows: [], retired: true } } }, "todo-recurrence"],
    ["9 minutes after the tour → none", { ...defaultState(), tourCompletedAt: NOW - 9 * 60_000 }, null],
    ["10 minutes after the tour → one", { ...defaultState(), tourCompletedAt: NOW - 10 * 60_000 }, "todo-subtasks"],
    ["3 h 59 after the last tip → none", { ...defaultState(), lastTipAt: NOW - (4 * 3600_000 - 60_000) }, null],
    ["4 h after the last tip → one", { ...defaultState(), lastTipAt: NOW - 4 * 3600_000 }, "todo-subtasks"],
  ])("%s", (_name, state, expected) => {
    expect(chooseTip(TIPS, state, todo)?.id ?? null).toBe(expected);
  });

  it.each<[string, number[], boolean]>([
    ["one show 2 days ago", [NOW - 2 * DAY], false],
    ["one show 3 days ago", [NOW - 3 * DAY], true],
    ["second show 9 days ago", [NOW - 30 * DAY, NOW - 9 * DAY], false],
    ["second show 10 days ago", [NOW - 30 * DAY, NOW - 10 * DAY], true],
    ["three shows", [NOW - 90 * DAY, NOW - 60 * DAY, NOW - 30 * DAY], false],
  ])("only tip of its module, %s", (_name, shows, eligible) => {
    // every todo tip but the first retired, so the first's schedule decides
    const state: TourState = {
      ...defaultState(),
      tips: Object.fromEntries(TIPS.map((t) => [t.id, { shows: [], retired: true as const }])),
    };
    state.tips["todo-subtasks"] = { shows };
    expect(chooseTip(TIPS, state, todo)?.id ?? null).toBe(eligible ? "todo-subtasks" : null);
  });

  it.each<[string, boolean, string | null]>([
    ["a wide tip on a narrow screen → not", true, "calendar-day-sheet"],
    ["a narrow tip on a wide screen → not", false, "calendar-quick-event"],
  ])("%s", (_name, narrow, expected) => {
    expect(chooseTip(TIPS, defaultState(), { now: NOW, module: "calendar", narrow })?.id ?? null).toBe(expected);
  });

  it("fewest shows wins, equal shows go by table order", () => {
    const state = withShows("todo-subtasks", [NOW - 30 * DAY]);
    expect(chooseTip(TIPS, state, todo)?.id).toBe("todo-recurrence");
    const even: TourState = {
      ...defaultState(),
      tips: { "todo-subtasks": { shows: [NOW - 30 * DAY] }, "todo-recurrence": { shows: [NOW - 30 * DAY] }, "todo-archive": { shows: [NOW - 30 * DAY] } },
    };
    // the "any" tips were never shown, so they win over the shown todo ones
    expect(chooseTip(TIPS, even, todo)?.id).toBe("global-filter");
    expect(chooseTip(TIPS, even, { ...todo, narrow: true })?.id).toBe("global-vaults");
  });

  it("showing appends now, sets the last tip time and the third show retires", () => {
    let state = defaultState();
    state = recordShow(state, "a", 1);
    state = recordShow(state, "a", 2);
    expect(state.tips.a).toEqual({ shows: [1, 2] });
    state = recordShow(state, "a", 3);
    expect(state.tips.a).toEqual({ shows: [1, 2, 3], retired: true });
    expect(state.lastTipAt).toBe(3);
    expect(retireTip(defaultState(), "b").tips.b).toEqual({ shows: [], retired: true });
  });
});

describe("placing the card beside its anchor", () => {
  const view = { width: 1000, height: 800 };
  const card = { width: 300, height: 200 };
  it.each([
    ["below fits", { left: 100, top: 100, width: 50, height: 40 }, { left: 100, top: 152 }],
    ["only above fits", { left: 100, top: 600, width: 50, height: 100 }, { left: 100, top: 388 }],
    ["neither fits → below clamped", { left: 100, top: 150, width: 50, height: 500 }, { left: 100, top: 592 }],
    ["left clamped at the left edge", { left: -40, top: 100, width: 50, height: 40 }, { left: 8, top: 152 }],
    ["left clamped at the right edge", { left: 900, top: 100, width: 50, height: 40 }, { left: 692, top: 152 }],
  ])("%s", (_name, anchor, expected) => {
    expect(placeCard(anchor, card, view)).toEqual(expected);
  });
});

describe("the steps", () => {
  it("wide screens have all eleven", () => {
    expect(stepsFor(false).map((s) => s.id)).toEqual(STEPS.map((s) => s.id));
    expect(stepsFor(false)).toHaveLength(11);
  });
  it("narrow screens have ten, without split", () => {
    const narrow = stepsFor(true);
    expect(narrow).toHaveLength(10);
    expect(narrow.map((s) => s.id)).not.toContain("split");
    expect(`${1} / ${narrow.length}`).toBe("1 / 10");
  });
  it.each([
    ["todo", false, "todo-sidebar"],
    ["todo", true, null],
    ["rail", true, "rail"],
    ["done", false, "settings"],
    ["done", true, null],
    ["welcome", false, null],
  ])("step %s, narrow %s → anchor %s", (id, narrow, anchor) => {
    expect(anchorOf(STEPS.find((s) => s.id === id)!, narrow)).toBe(anchor);
  });
});
