import { describe, expect, it } from "vitest";
import { account, folder } from "./fixtures.test-support";
import { bannerFor, currentFolder, parseKeep, providerLabel, type FoldersByAccount } from "./mailbox";

// accounts listed by position: account 7 first, then account 3
const accounts = [account(7), account(3)];
const folders: FoldersByAccount = new Map([
  [7, [folder(70, 7, "Inbox"), folder(71, 7, "Sent")]],
  [3, [folder(30, 3, "Archive"), folder(31, 3, "Inbox")]],
]);

describe("currentFolder", () => {
  it.each([
    ["the stored uuid of the second account", "f-71", 71, 7],
    ["the stored uuid of the lowest account id", "f-31", 31, 3],
    ["a stale uuid: the first folder of the lowest account id", "f-999", 30, 3],
    ["nothing stored: the first folder of the lowest account id", null, 30, 3],
  ])("%s", (_name, stored, folderId, accountId) => {
    const choice = currentFolder(accounts, folders, stored);
    expect(choice.folder?.id).toBe(folderId);
    expect(choice.account?.id).toBe(accountId);
    expect(choice.accountFolders.map((f) => f.accountId)).toEqual([accountId, accountId]);
  });

  it("skips accounts whose folders have not arrived", () => {
    const choice = currentFolder(accounts, new Map([[7, [folder(70, 7, "Inbox")]]]), null);
    expect(choice.folder?.id).toBe(70);
    expect(choice.account?.id).toBe(7);
  });

  it("without folders has no folder and takes the first account listed", () => {
    const choice = currentFolder(accounts, new Map(), "f-70");
    expect(choice).toEqual({ folder: null, account: accounts[0], accountFolders: [] });
  });

  it("without accounts has nothing", () => {
    expect(currentFolder([], new Map(), "f-70")).toEqual({ folder: null, account: null, accountFolders: [] });
  });
});

describe("parseKeep", () => {
  it.each([
    ["a fraction", "12.5", 100, { kind: "revert" }],
    ["a negative number", "-3", 100, { kind: "revert" }],
    ["letters", "abc", 100, { kind: "revert" }],
    ["a number with letters", "12abc", null, { kind: "revert" }],
    ["an exponent", "1e3", null, { kind: "revert" }],
    ["blank", "", 100, { kind: "send", limit: null }],
    ["spaces only", "   ", 100, { kind: "send", limit: null }],
    ["blank when already null", "", null, { kind: "none" }],
    ["zero", "0", null, { kind: "send", limit: 0 }],
    ["a whole number with spaces", " 250 ", 100, { kind: "send", limit: 250 }],
    ["the stored limit", "1000", 1000, { kind: "none" }],
    ["the stored limit written with a leading zero", "01000", 1000, { kind: "none" }],
  ])("%s", (_name, text, stored, expected) => {
    expect(parseKeep(text, stored)).toEqual(expected);
  });
});

describe("bannerFor", () => {
  it.each([
    ["consent denied", null, "denied", { kind: "error", text: "Connection cancelled — consent was denied.", sync: false }],
    ["another error", null, "server_error", { kind: "error", text: "Connecting the mailbox failed. Please try again.", sync: false }],
    ["an empty error", null, "", { kind: "error", text: "Connecting the mailbox failed. Please try again.", sync: false }],
    ["connected", "1", null, { kind: "success", text: "Mailbox connected — syncing your folders…", sync: true }],
    ["connected wins over an error", "", "denied", { kind: "success", text: "Mailbox connected — syncing your folders…", sync: true }],
    ["neither", null, null, null],
  ])("%s", (_name, connected, mailError, expected) => {
    expect(bannerFor(connected, mailError)).toEqual(expected);
  });
});

describe("providerLabel", () => {
  it.each([
    ["gmail", "Gmail"],
    ["outlook", "Outlook"],
    ["fastmail", "fastmail"],
    ["Gmail", "Gmail"],
  ])("%s → %s", (id, label) => {
    expect(providerLabel(id)).toBe(label);
  });
});
