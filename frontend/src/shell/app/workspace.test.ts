import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearIntentsForTests, postIntent, subscribeIntents, takeIntent } from "../kit/intents";
import { paneKey } from "../kit/paneContext";
import { MODULES, visibleModules } from "../kit/modules";
import { chooseStartModule } from "./startModule";
import { splitTabs } from "./TabBar";
import * as ws from "../kit/workspace";

const DEFAULT = ws.defaultWorkspace();

describe("workspace validation", () => {
  it.each([
    [
      "three panes keep the first two valid ones",
      { panes: [{ id: "a", moduleId: "notes" }, { id: "b", moduleId: "todo" }, { id: "c", moduleId: "email" }], activeId: "c", ratio: 0.4 },
      { panes: [{ id: "a", moduleId: "notes" }, { id: "b", moduleId: "todo" }], activeId: "a", ratio: 0.4 },
    ],
    [
      "an unknown module drops its pane",
      { panes: [{ id: "a", moduleId: "chess" }, { id: "b", moduleId: "agenda" }], activeId: "b", ratio: 0.5 },
      { panes: [{ id: "b", moduleId: "agenda" }], activeId: "b", ratio: 0.5 },
    ],
    [
      "a repeated id drops the later pane",
      { panes: [{ id: "a", moduleId: "notes" }, { id: "a", moduleId: "todo" }], activeId: "a", ratio: 0.5 },
      { panes: [{ id: "a", moduleId: "notes" }], activeId: "a", ratio: 0.5 },
    ],
    ["a ratio of 0.9 becomes 0.75", { panes: [{ id: "a", moduleId: "todo" }], activeId: "a", ratio: 0.9 }, { ...DEFAULT, ratio: 0.75 }],
    ["a ratio of 0.1 becomes 0.25", { panes: [{ id: "a", moduleId: "todo" }], activeId: "a", ratio: 0.1 }, { ...DEFAULT, ratio: 0.25 }],
    ["a ratio that is not a number becomes 0.5", { panes: [{ id: "a", moduleId: "todo" }], activeId: "a", ratio: "wide" }, DEFAULT],
    ["an unknown active id takes the first pane", { panes: [{ id: "x", moduleId: "todo" }], activeId: "q", ratio: 0.5 }, { panes: [{ id: "x", moduleId: "todo" }], activeId: "x", ratio: 0.5 }],
    ["no valid pane gives the default", { panes: [{ id: 3, moduleId: "todo" }], activeId: 3 }, DEFAULT],
    ["not an object gives the default", 42, DEFAULT],
  ])("%s", (_, stored, expected) => {
    expect(ws.validateWorkspace(stored)).toEqual(expected);
  });

  it("reads bad JSON and throwing storage as the default", () => {
    localStorage.setItem(ws.WORKSPACE_KEY, "{not json");
    expect(ws.loadWorkspace()).toEqual(DEFAULT);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(ws.loadWorkspace()).toEqual(DEFAULT);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(() => ws.saveWorkspace(DEFAULT)).not.toThrow();
  });
});

describe("workspace operations", () => {
  const two: ws.Workspace = { panes: [{ id: "a", moduleId: "todo" }, { id: "b", moduleId: "notes" }], activeId: "b", ratio: 0.5 };

  it("splits into a new pane showing the active module, made active; not beyond two", () => {
    expect(ws.split(DEFAULT)).toEqual({ panes: [{ id: "a", moduleId: "todo" }, { id: "b", moduleId: "todo" }], activeId: "b", ratio: 0.5 });
    expect(ws.split(two)).toBe(two);
    const onlyB: ws.Workspace = { panes: [{ id: "b", moduleId: "agenda" }], activeId: "b", ratio: 0.5 };
    expect(ws.split(onlyB).panes.map((p) => p.id)).toEqual(["b", "a"]);
  });

  it("closes a pane, handing the active role to the other when it was active", () => {
    expect(ws.closePane(two, "b")).toEqual({ panes: [{ id: "a", moduleId: "todo" }], activeId: "a", ratio: 0.5 });
    expect(ws.closePane(two, "a")).toEqual({ panes: [{ id: "b", moduleId: "notes" }], activeId: "b", ratio: 0.5 });
    expect(ws.closePane(two, "z")).toBe(two);
    expect(ws.closePane(DEFAULT, "a")).toBe(DEFAULT);
  });

  it("toggles: closes the inactive pane of two, splits one", () => {
    expect(ws.toggleSplit(two).panes).toEqual([{ id: "b", moduleId: "notes" }]);
    expect(ws.toggleSplit(DEFAULT).panes).toHaveLength(2);
  });

  it("activates only a known, inactive pane", () => {
    expect(ws.activate(two, "a").activeId).toBe("a");
    expect(ws.activate(two, "b")).toBe(two);
    expect(ws.activate(two, "z")).toBe(two);
  });

  it("clamps the ratio and ignores one that is not a number", () => {
    expect(ws.setRatio(two, 0.6).ratio).toBe(0.6);
    expect(ws.setRatio(two, 2).ratio).toBe(0.75);
    expect(ws.setRatio(two, -1).ratio).toBe(0.25);
    expect(ws.setRatio(two, NaN)).toBe(two);
  });

  it("changes only the active pane's module on navigation", () => {
    expect(ws.showInActive(two, "agenda").panes).toEqual([{ id: "a", moduleId: "todo" }, { id: "b", moduleId: "agenda" }]);
  });

  it("targets a pane already showing the module only when asked to", () => {
    expect(ws.openTarget(two, "todo", true).id).toBe("a");
    expect(ws.openTarget(two, "todo", false).id).toBe("b");
    expect(ws.openTarget(two, "history", true).id).toBe("b");
  });

  it("names per-pane keys", () => {
    expect([paneKey("qiro_todo_list", 0), paneKey("qiro_todo_list", 1), paneKey("k", 2)]).toEqual(["qiro_todo_list", "qiro_todo_list~2", "k~3"]);
  });
});

describe("navigation intents", () => {
  beforeEach(clearIntentsForTests);

  it("is not taken by pane a when posted for pane b", () => {
    postIntent({ kind: "notes:open-page", uuid: "p1" }, "b");
    expect(takeIntent("notes:open-page", "a")).toBeNull();
    expect(takeIntent("todo:open-list", "b")).toBeNull();
    expect(takeIntent("notes:open-page", "b")).toEqual({ kind: "notes:open-page", uuid: "p1" });
    expect(takeIntent("notes:open-page", "b")).toBeNull();
  });

  it("is taken anywhere without a target or by a module that gives no pane; posting replaces and notifies", () => {
    const heard = vi.fn();
    const stop = subscribeIntents(heard);
    postIntent({ kind: "todo:open-list", uuid: "l1" });
    postIntent({ kind: "todo:open-list", uuid: "l2" });
    expect(heard).toHaveBeenCalledTimes(2);
    expect(takeIntent("todo:open-list", "a")).toEqual({ kind: "todo:open-list", uuid: "l2" });
    postIntent({ kind: "todo:open-list", uuid: "l3" }, "b");
    expect(takeIntent("todo:open-list", null)).toEqual({ kind: "todo:open-list", uuid: "l3" });
    stop();
  });
});

describe("start module and tabs", () => {
  it.each([
    ["notes", "agenda", "notes"],
    [null, "agenda", "agenda"],
    ["chess", "calendar", "calendar"],
    [null, "chess", "todo"],
    [null, null, "todo"],
    ["email", null, "email"],
  ])("command line %s, stored %s → %s", (cli, stored, expected) => {
    expect(chooseStartModule(cli, stored)).toBe(expected);
  });

  it.each([
    [8, ["Agenda", "Todo", "Reading", "Calendar"], ["Projects", "Notes", "Email", "History"]],
    [7, ["Agenda", "Todo", "Reading", "Calendar"], ["Projects", "Notes", "History"]],
    [5, ["Agenda", "Todo", "Reading", "Calendar", "Projects"], []],
  ])("with %d visible modules the tabs are %j and More holds %j", (count, tabs, more) => {
    const visible = count === 7 ? visibleModules(null) : MODULES.slice(0, count);
    expect(visible).toHaveLength(count);
    const split = splitTabs(visible);
    expect([split.tabs.map((m) => m.label), split.more.map((m) => m.label)]).toEqual([tabs, more]);
  });

  it("shows the mail module only with the email flag", () => {
    expect(visibleModules(["email"]).map((m) => m.id)).toEqual(MODULES.map((m) => m.id));
    expect(visibleModules([]).some((m) => m.id === "email")).toBe(false);
  });
});
