import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import { account, folder } from "./fixtures.test-support";
import { freshEmailShell, showEmail } from "./screen.test-support";
import { frameOver } from "../../tests/support/frame";

/** The answer the mock shell's message box gives to questions (OK is true). */
function answerQuestions(yes: boolean) {
  mockBridge().handle("plugin:dialog|message", () => yes);
}

const sidebar = () => within(screen.getByTestId("sidebar-slot"));

beforeEach(() => {
  freshEmailShell();
  mockBridge().respond("list_email_accounts", [account(2), account(1)]);
  mockBridge().handle("list_email_folders", ({ accountId }) =>
    accountId === 1
      ? [folder(10, 1, "Inbox", { unreadCount: 4 }), folder(11, 1, "Sent")]
      : [folder(20, 2, "Inbox"), folder(21, 2, "Archive", { offlinePolicy: "online", offlineLimit: 50 })],
  );
});
afterEach(() => resetClientForTests());

describe("email frame", () => {
  it("makes the first folder of the lowest account id current for a stale stored uuid, and keeps that uuid", async () => {
    localStorage.setItem("qiro_email_active_folder", "f-gone");
    await showEmail();
    const current = sidebar().getByRole("button", { current: true });
    expect(within(current).getByText("Inbox")).toBeTruthy();
    expect(sidebar().getByRole("region", { name: "me1@example.com" }).contains(current)).toBe(true);
    expect(within(current).getByLabelText("4 unread")).toBeTruthy();
    expect(localStorage.getItem("qiro_email_active_folder")).toBe("f-gone");

    fireEvent.click(within(sidebar().getByRole("region", { name: "me2@example.com" })).getByRole("button", { name: /Archive/ }));
    expect(localStorage.getItem("qiro_email_active_folder")).toBe("f-21");
    expect(within(sidebar().getByRole("button", { current: true })).getByText("Archive")).toBeTruthy();
  });

  it("keeps a current folder per pane", async () => {
    localStorage.setItem("qiro_email_active_folder", "f-11");
    localStorage.setItem("qiro_email_active_folder~2", "f-20");
    await showEmail("/email", 2);
    const first = within(screen.getByRole("region", { name: "Email pane (active)" }));
    const second = within(screen.getByRole("region", { name: /^Email pane$/ }));
    expect(first.getByRole("heading", { name: "Sent" })).toBeTruthy();
    expect(second.getByRole("heading", { name: "Inbox" })).toBeTruthy();
  });

  it("shows the empty state without accounts and opens the settings from it", async () => {
    mockBridge().respond("list_email_accounts", []);
    mockBridge().respond("mail_status", { enabled: true, providers: ["gmail", "outlook", "fastmail"] });
    await showEmail();
    expect(screen.getByText("Connect your Gmail or Outlook mailbox to read mail in Qirō.")).toBeTruthy();
    expect(sidebar().getByText("No mailbox connected yet.")).toBeTruthy();
    expect(sidebar().getByRole("button", { name: "Compose" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Open email settings" }));
    expect(screen.getByText("Checking server configuration…")).toBeTruthy();
    await act(async () => {});
    expect(screen.getAllByRole("button", { name: /^Connect / }).map((b) => b.textContent)).toEqual([
      "Connect Gmail",
      "Connect Outlook",
      "Connect fastmail",
    ]);
  });

  it("says folders come after the first sync when an account has none", async () => {
    mockBridge().respond("list_email_folders", []);
    await showEmail();
    expect(screen.getByText("Folders appear after the first server sync of your mailbox.")).toBeTruthy();
  });
});

describe("return from a provider", () => {
  beforeEach(() => vi.useFakeTimers());

  it.each([
    ["denied", "/email?mail_error=denied", "Connection cancelled — consent was denied.", 0],
    ["another error", "/email?mail_error=oops&x=1", "Connecting the mailbox failed. Please try again.", 0],
    ["connected", "/email?connected=1", "Mailbox connected — syncing your folders…", 1],
  ])("%s: shows the banner, drops the parameters and clears after 6 s", async (_name, path, text, syncs) => {
    await showEmail(path);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByTestId("location").textContent).toBe(path.includes("x=1") ? "/email?x=1" : "/email");
    expect(mockBridge().callsOf("sync_now").length).toBe(syncs);
    await act(async () => vi.advanceTimersByTime(5999));
    expect(screen.queryByText(text)).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByText(text)).toBeNull();
  });
});

describe("email settings", () => {
  async function openSettings() {
    await showEmail();
    fireEvent.click(sidebar().getByRole("button", { name: "Settings" }));
    await act(async () => {});
  }

  it("shows that mail is not configured when the status fails", async () => {
    mockBridge().fail("mail_status", "network down");
    await openSettings();
    expect(screen.getByText("Mail is not configured on this server.")).toBeTruthy();
    expect(sidebar().getByRole("button", { name: "Settings", current: "page" })).toBeTruthy();
  });

  it("marks an account that needs reconnecting and reconnects it through the system browser", async () => {
    mockBridge().respond("list_email_accounts", [account(1, { status: "error", provider: "outlook" })]);
    mockBridge().respond("start_mail_oauth", "http://127.0.0.1:9/api/mail/oauth/callback?state=abc");
    await openSettings();
    expect(sidebar().getByRole("img", { name: "Needs reconnecting — see Settings" })).toBeTruthy();
    const card = screen.getByRole("article", { name: "me1@example.com" });
    expect(within(card).getByText("Needs attention")).toBeTruthy();
    expect(within(card).getByText("Outlook")).toBeTruthy();
    fireEvent.click(within(card).getByRole("button", { name: "Reconnect" }));
    await act(async () => {});
    expect(mockBridge().callsOf("start_mail_oauth")).toEqual([{ provider: "outlook" }]);
    expect(mockBridge().callsOf("open_external_url")).toEqual([{ url: "http://127.0.0.1:9/api/mail/oauth/callback?state=abc" }]);
  });

  it.each([
    ["the server refuses", () => mockBridge().fail("start_mail_oauth", "mail service unavailable"), "mail service unavailable"],
    ["the address is no web address", () => mockBridge().respond("start_mail_oauth", "file:///etc/passwd"), 'unexpected consent address "file:///etc/passwd"'],
  ])("tells when the connect flow cannot start: %s", async (_name, arrange, detail) => {
    mockBridge().respond("mail_status", { enabled: true, providers: ["gmail"] });
    arrange();
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Connect Gmail" }));
    await act(async () => {});
    expect(mockBridge().callsOf("plugin:dialog|message").map((c) => c.message)).toEqual([`Couldn't start the connect flow: ${detail}`]);
    expect(mockBridge().callsOf("open_external_url")).toEqual([]);
  });

  it.each([
    ["a fraction reverts", "12.5", null, []],
    ["a negative number reverts", "-3", null, []],
    ["letters revert", "abc", null, []],
    ["zero is sent", "0", null, [{ folderId: 10, policy: "offline", limit: 0 }]],
    ["blank is sent as null", "", 100, [{ folderId: 10, policy: "offline", limit: null }]],
    ["blank when null is stored sends nothing", "", null, []],
    ["the stored limit sends nothing", "100", 100, []],
  ])("Keep: %s", async (_name, text, stored, calls) => {
    mockBridge().handle("list_email_folders", ({ accountId }) => (accountId === 1 ? [folder(10, 1, "Inbox", { offlineLimit: stored })] : []));
    await openSettings();
    const field = screen.getByRole("textbox", { name: "Keep Inbox" }) as HTMLInputElement;
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: text } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    await act(async () => {});
    expect(mockBridge().callsOf("set_email_folder_offline_policy")).toEqual(calls);
    if (calls.length === 0) expect(field.value).toBe(stored === null ? "" : String(stored));
  });

  it.each([
    ["cancelled keeps it offline", false, []],
    ["confirmed makes it online-only with its limit", true, [{ folderId: 11, policy: "online", limit: 200 }]],
  ])("unchecking Offline: %s", async (_name, yes, calls) => {
    mockBridge().handle("list_email_folders", ({ accountId }) =>
      accountId === 1 ? [folder(11, 1, "Sent", { offlineLimit: 200 })] : [],
    );
    answerQuestions(yes);
    await openSettings();
    const box = screen.getByRole("checkbox", { name: "Keep Sent offline" }) as HTMLInputElement;
    fireEvent.click(box);
    await act(async () => {});
    expect(mockBridge().callsOf("plugin:dialog|message").map((c) => c.message)).toEqual([
      'Make "Sent" online-only? This removes its locally stored copies on all devices; the mail stays in your provider mailbox.',
    ]);
    expect(mockBridge().callsOf("set_email_folder_offline_policy")).toEqual(calls);
    expect(box.checked).toBe(true);
  });

  it("checking Offline sends it at once", async () => {
    await openSettings();
    const card = screen.getByRole("article", { name: "me2@example.com" });
    expect(within(card).getByText("—")).toBeTruthy();
    fireEvent.click(within(card).getByRole("checkbox", { name: "Keep Archive offline" }));
    await act(async () => {});
    expect(mockBridge().callsOf("plugin:dialog|message")).toEqual([]);
    expect(mockBridge().callsOf("set_email_folder_offline_policy")).toEqual([{ folderId: 21, policy: "offline", limit: 50 }]);
  });

  it.each([
    ["cancelled sends nothing", false, []],
    ["confirmed disconnects", true, [{ accountUuid: "acc-2" }]],
  ])("Disconnect: %s", async (_name, yes, calls) => {
    answerQuestions(yes);
    await openSettings();
    fireEvent.click(within(screen.getByRole("article", { name: "me2@example.com" })).getByRole("button", { name: "Disconnect" }));
    await act(async () => {});
    expect(mockBridge().callsOf("plugin:dialog|message").map((c) => c.message)).toEqual([
      "Disconnect me2@example.com? Its folders and locally stored mail are removed from all devices; nothing changes in the provider mailbox.",
    ]);
    expect(mockBridge().callsOf("disconnect_mail_account")).toEqual(calls);
  });
});

describe("Keep field", () => {
  it("compares a second edit with the limit just sent, before the folder list reloads", async () => {
    mockBridge().handle("list_email_folders", ({ accountId }) => (accountId === 1 ? [folder(10, 1, "Inbox")] : []));
    await showEmail();
    fireEvent.click(sidebar().getByRole("button", { name: "Settings" }));
    await act(async () => {});
    const field = screen.getByRole("textbox", { name: "Keep Inbox" });
    fireEvent.change(field, { target: { value: "0" } });
    fireEvent.blur(field);
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.blur(field);
    await act(async () => {});
    expect(mockBridge().callsOf("set_email_folder_offline_policy").map((c) => c.limit)).toEqual([0, null]);
  });
});

describe("Keep field while typing", () => {
  it("keeps what the user typed when the stored limit arrives meanwhile, and follows it otherwise", async () => {
    let limit: number | null = null;
    mockBridge().handle("list_email_folders", ({ accountId }) => (accountId === 1 ? [folder(10, 1, "Inbox", { offlineLimit: limit })] : []));
    await showEmail();
    fireEvent.click(sidebar().getByRole("button", { name: "Settings" }));
    await act(async () => {});
    const field = screen.getByRole("textbox", { name: "Keep Inbox" }) as HTMLInputElement;
    limit = 7;
    mockBridge().emit("changed");
    await frameOver();
    expect(field.value).toBe("7");
    fireEvent.change(field, { target: { value: "" } });
    limit = 8;
    mockBridge().emit("changed");
    await frameOver();
    expect(field.value).toBe("");
    fireEvent.blur(field);
    await act(async () => {});
    expect(mockBridge().callsOf("set_email_folder_offline_policy").map((c) => c.limit)).toEqual([null]);
  });
});
