import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "../client/getClient";
import type { EmailMessageDto } from "../client/types";
import { postIntent } from "../shell/kit/intents";
import { account, folder } from "./fixtures.test-support";
import { freshEmailShell, showEmail } from "./screen.test-support";

const message = (extra: Partial<EmailMessageDto> = {}): EmailMessageDto => ({
  id: 900,
  uuid: "msg-900",
  accountId: 1,
  folderId: 10,
  providerMessageId: "pm-900",
  providerThreadId: "th-900",
  subject: "Budget review",
  fromName: "Bob Stone",
  fromAddr: "bob@example.com",
  toAddrs: '["me1@example.com","carol@example.com"]',
  ccAddrs: "not json",
  sentAt: "2026-03-05 10:00:00",
  snippet: "",
  isRead: false,
  isStarred: false,
  hasAttachments: false,
  bodyStatus: "available",
  bodySizeBytes: 10,
  createdAt: "",
  updatedAt: "",
  deletedAt: null,
  ...extra,
});

async function openMessage() {
  await act(async () => postIntent({ kind: "email:open-message", folderUuid: "f-10", messageId: 900 }));
  await act(async () => {});
}

beforeEach(() => {
  freshEmailShell();
  mockBridge().respond("list_email_accounts", [account(1)]);
  mockBridge().respond("list_email_folders", [
    folder(10, 1, "Inbox"),
    folder(11, 1, "Later", { kind: "user", offlinePolicy: "online" }),
  ]);
  mockBridge().respond("list_email_messages", []);
  mockBridge().respond("count_email_messages", 0);
  mockBridge().respond("list_email_drafts", []);
  mockBridge().respond("mail_body_token", "http://127.0.0.1:9/api/mail/messages/msg-900/body?ct=t1");
});
afterEach(() => resetClientForTests());

describe("local reader", () => {
  it("fetches a message outside the loaded rows, shows its body and loads images on request", async () => {
    mockBridge().respond("get_email_message", message());
    await showEmail();
    await openMessage();
    const reader = screen.getByRole("article", { name: "Budget review" });
    expect(within(reader).getByText("To: me1@example.com, carol@example.com")).toBeTruthy();
    expect(within(reader).queryByText(/^Cc: /)).toBeNull();
    const frame = within(reader).getByTitle("Message body");
    expect(frame.getAttribute("sandbox")).toBe("");
    expect(frame.getAttribute("src")).toBe("http://127.0.0.1:9/api/mail/messages/msg-900/body?ct=t1");
    fireEvent.click(within(reader).getByRole("button", { name: "Load images" }));
    await act(async () => {});
    expect(within(reader).getByTitle("Message body").getAttribute("src")).toBe("http://127.0.0.1:9/api/mail/messages/msg-900/body?ct=t1&images=1");
    expect(within(reader).queryByRole("button", { name: "Load images" })).toBeNull();
  });

  it.each([
    ["a failed download", { bodyStatus: "failed" }, "The message body couldn't be downloaded."],
    ["a body still to come", { bodyStatus: "pending" }, "Body not downloaded yet — it will appear after the next server sync."],
  ])("says so for %s, without offering images", async (_name, extra, text) => {
    mockBridge().respond("get_email_message", message(extra));
    await showEmail();
    await openMessage();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Load images" })).toBeNull();
    expect(mockBridge().callsOf("mail_body_token")).toEqual([]);
  });

  it.each([
    ["missing", () => mockBridge().fail("get_email_message", "sqlite: no rows")],
    ["deleted", () => mockBridge().respond("get_email_message", message({ deletedAt: "2026-03-06 10:00:00" }))],
  ])("tells that a %s message is no longer available", async (_name, arrange) => {
    arrange();
    await showEmail();
    await openMessage();
    expect(screen.getByText("This message is no longer available.")).toBeTruthy();
  });

  it("replies to all without the own address, after the intent made the folder current", async () => {
    mockBridge().respond("get_email_message", message({ toAddrs: '["ME1@example.com","carol@example.com"]', ccAddrs: '["me1@EXAMPLE.com", 7, "dan@example.com"]' }));
    await showEmail();
    await openMessage();
    expect(localStorage.getItem("qiro_email_active_folder")).toBe("f-10");
    fireEvent.click(screen.getByRole("button", { name: "Reply all" }));
    expect(screen.getByRole("heading", { name: "Re: Budget review" })).toBeTruthy();
    expect((screen.getByLabelText("To") as HTMLInputElement).value).toBe("bob@example.com, carol@example.com");
    expect((screen.getByLabelText("Cc") as HTMLInputElement).value).toBe("dan@example.com");
  });
});

describe("online list", () => {
  it("shows why the provider could not be reached", async () => {
    localStorage.setItem("qiro_email_active_folder", "f-11");
    mockBridge().fail("list_online_messages", "provider timed out");
    await showEmail();
    expect(screen.getByRole("alert").textContent).toBe("Couldn't reach the provider: provider timed out");
    expect(screen.getByText("3 on server")).toBeTruthy();
    expect(mockBridge().callsOf("list_online_messages")).toEqual([{ accountUuid: "acc-1", folderUuid: "f-11", pageToken: null, limit: 50 }]);
  });
});

describe("compose", () => {
  beforeEach(() => vi.useFakeTimers());

  it("stays open with the error when its save fails on Send, and queues nothing", async () => {
    mockBridge().fail("add_email_draft", "sqlite: disk I/O error");
    await showEmail();
    fireEvent.click(screen.getByRole("button", { name: "Compose" }));
    expect(screen.getByRole("heading", { name: "New message" })).toBeTruthy();
    const send = screen.getByRole("button", { name: "Send" });
    expect(send.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByLabelText("To"), { target: { value: "bob@example.com" } });
    fireEvent.click(send);
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole("alert").textContent).toBe("sqlite: disk I/O error");
    expect(screen.getByRole("heading", { name: "New message" })).toBeTruthy();
    expect(mockBridge().callsOf("queue_email_draft_send")).toEqual([]);
  });

  it("saves what was typed when closed within 800 ms, and discards an unsaved message without asking", async () => {
    mockBridge().respond("add_email_draft", 5);
    await showEmail();
    fireEvent.click(screen.getByRole("button", { name: "Compose" }));
    fireEvent.change(screen.getByLabelText("Subject"), { target: { value: "Quick note" } });
    fireEvent.click(screen.getByRole("button", { name: "Close compose" }));
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(mockBridge().callsOf("add_email_draft").map((d) => d.subject)).toEqual(["Quick note"]);

    fireEvent.click(screen.getByRole("button", { name: "Compose" }));
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await act(async () => vi.advanceTimersByTimeAsync(10));
    expect(screen.queryByRole("heading", { name: "New message" })).toBeNull();
    expect(mockBridge().callsOf("plugin:dialog|message")).toEqual([]);
  });
});

describe("compose openings", () => {
  it("starts a fresh new message when Compose is pressed again", async () => {
    await showEmail();
    fireEvent.click(screen.getByRole("button", { name: "Compose" }));
    fireEvent.change(screen.getByLabelText("Subject"), { target: { value: "First" } });
    fireEvent.click(screen.getByRole("button", { name: "Compose" }));
    expect((screen.getByLabelText("Subject") as HTMLInputElement).value).toBe("");
  });
});
