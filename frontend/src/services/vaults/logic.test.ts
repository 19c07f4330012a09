import { describe, expect, it } from "vitest";
import { buildMembership, splitContainers, splitForSidebar } from "./membership";
import { checkNewVault } from "./newVault";
import { vaultsToRelock } from "./relock";
import { vault } from "./testVaults";
import { unlockErrorText, type UnlockMode } from "./unlock";

describe("vaultsToRelock", () => {
  it.each([
    ["idle below the relock time", [vault("a", { autoRelockSecs: 60 })], 59, []],
    ["idle exactly the relock time", [vault("a", { autoRelockSecs: 60 })], 60, ["a"]],
    ["idle past the relock time", [vault("a", { autoRelockSecs: 60 })], 75.5, ["a"]],
    ["0 means never", [vault("a", { autoRelockSecs: 0 })], 1e9, []],
    ["already locked", [vault("a", { autoRelockSecs: 60, locked: true })], 600, []],
    [
      "only the due ones, in order",
      [vault("a", { autoRelockSecs: 300 }), vault("b", { autoRelockSecs: 60 }), vault("c", { autoRelockSecs: 60 })],
      100,
      ["b", "c"],
    ],
  ])("%s", (_name, vaults, idle, expected) => {
    expect(vaultsToRelock(vaults, idle)).toEqual(expected);
  });
});

describe("splitContainers", () => {
  const lists = ["l1", "l2", "l3", "l4"].map((uuid) => ({ uuid }));
  const membership = buildMembership(
    [vault("todoVault", { apps: ["todo", "notes"] }), vault("notesVault", { apps: ["notes"] })],
    [["l2", "p9"], ["l3"]],
  );

  it.each([
    ["todo keeps a member of a vault without it listed", "todo", ["l1", "l3", "l4"], ["l2"]],
    ["notes hides members of both its vaults", "notes", ["l1", "l4"], ["l2", "l3"]],
    ["a module no vault names hides nothing", "reading", ["l1", "l2", "l3", "l4"], []],
  ])("%s", (_name, moduleId, normal, vaulted) => {
    const split = splitContainers(lists, membership, moduleId);
    expect(split.normal.map((c) => c.uuid)).toEqual(normal);
    expect(split.vaulted.map((c) => c.uuid)).toEqual(vaulted);
  });

  it("keeps the module's own order in the vaulted part", () => {
    const m = buildMembership([vault("v")], [["b", "a"]]);
    expect(splitContainers([{ uuid: "a" }, { uuid: "x" }, { uuid: "b" }], m, "todo").vaulted).toEqual([
      { uuid: "a" },
      { uuid: "b" },
    ]);
  });
});

describe("splitForSidebar", () => {
  const projects = ["open", "secret", "other"].map((uuid) => ({ uuid }));
  const membership = buildMembership([vault("v", { apps: ["projects"] })], [["secret"]]);
  const uuids = (cs: readonly { uuid: string }[]) => cs.map((c) => c.uuid);

  it.each<[string, ((c: { uuid: string }) => boolean) | null, string[], string[] | undefined]>([
    ["no filter lets everything through", null, ["open", "other"], undefined],
    ["a filter that hides the vault's only member keeps it among the vaulted", (c) => c.uuid === "open", ["open"], []],
    ["a filter that lets the member through names it", (c) => c.uuid !== "other", ["open"], ["secret"]],
  ])("%s", (_name, passes, normal, visible) => {
    const split = splitForSidebar(projects, membership, "projects", passes);
    expect(uuids(split.normal)).toEqual(normal);
    // the vault section tells an empty vault from one the filter emptied by these
    expect(uuids(split.vaulted)).toEqual(["secret"]);
    expect(split.visible === undefined ? undefined : [...split.visible]).toEqual(visible);
  });
});

describe("unlockErrorText", () => {
  it.each<[UnlockMode, unknown, string]>([
    ["password", "wrong-secret", "Wrong password."],
    ["recovery", "wrong-secret", "That recovery code is not correct."],
    ["password", new Error("unlock: wrong-secret"), "Wrong password."],
    ["recovery", "vault: wrong-secret (recovery)", "That recovery code is not correct."],
    ["password", "db lock poisoned", "db lock poisoned"],
    ["recovery", "db lock poisoned", "db lock poisoned"],
    ["password", new Error("no database open"), "no database open"],
  ])("%s mode, %j", (mode, error, expected) => {
    expect(unlockErrorText(mode, error)).toBe(expected);
  });
});

describe("checkNewVault", () => {
  it.each([
    ["a short password", "Work", "short", "short", { ok: false, error: "Use at least 8 characters." }],
    ["a short one that also mismatches", "Work", "short", "other", { ok: false, error: "Use at least 8 characters." }],
    ["seven characters", "Work", "1234567", "1234567", { ok: false, error: "Use at least 8 characters." }],
    ["four emoji (eight UTF-16 units)", "Work", "🔑🔑🔑🔑", "🔑🔑🔑🔑", { ok: false, error: "Use at least 8 characters." }],
    ["a mismatch", "Work", "long enough", "long enougH", { ok: false, error: "Passwords don’t match." }],
    ["an empty confirmation", "Work", "long enough", "", { ok: false, error: "Passwords don’t match." }],
    ["a blank name", "   ", "long enough", "long enough", { ok: true, name: "Vault" }],
    ["a padded name", "  Finance ", "12345678", "12345678", { ok: true, name: "Finance" }],
  ])("%s", (_name, name, password, confirm, expected) => {
    expect(checkNewVault(name, password, confirm)).toEqual(expected);
  });
});
