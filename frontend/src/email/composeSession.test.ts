import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTOSAVE_MS, ComposeSession, type ComposeFields, type DraftWriter } from "./composeSession";

const fields = (body: string, to = "bob@example.com"): ComposeFields => ({ to, cc: "", bcc: " carol@example.com , ", subject: "Hi", body });

/** A writer that records each call, answering after `delay` ms, failing the calls `fail` picks. */
function fakeWriter(fail: (call: string, n: number) => boolean = () => false, delay = 10) {
  const log: string[] = [];
  let n = 0;
  const answer = <T,>(call: string, value: T) =>
    new Promise<T>((resolve, reject) => {
      const index = ++n;
      setTimeout(() => {
        if (fail(call, index)) {
          log.push(`${call} failed`);
          reject(`${call} refused`);
        } else {
          log.push(call);
          resolve(value);
        }
      }, delay);
    });
  const writer: DraftWriter = {
    addEmailDraft: vi.fn((d) => answer(`add ${d.bodyText}`, 41)),
    updateEmailDraftContent: vi.fn((id, d) => answer(`update ${id} ${d.bodyText}`, undefined)),
    queueEmailDraftSend: vi.fn((id) => answer(`queue ${id}`, undefined)),
    deleteEmailDraft: vi.fn((id) => answer(`delete ${id}`, undefined)),
  };
  return { writer, log };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("compose saving", () => {
  it("saves 800 ms after the last edit, creating the draft once and updating it after", async () => {
    const { writer, log } = fakeWriter();
    const session = new ComposeSession(writer, 7, null, null);
    session.edit(fields("a"));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 1);
    session.edit(fields("ab"));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 1);
    expect(log).toEqual([]);
    await vi.advanceTimersByTimeAsync(20);
    session.edit(fields("abc"));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS + 20);
    expect(log).toEqual(["add ab", "update 41 abc"]);
    expect(writer.addEmailDraft).toHaveBeenCalledWith({
      accountId: 7,
      toAddrs: ["bob@example.com"],
      ccAddrs: [],
      bccAddrs: ["carol@example.com"],
      subject: "Hi",
      bodyText: "a" + "b",
      bodyHtml: "",
      replyKind: "new",
      inReplyToProviderMessageId: null,
      inReplyToThreadId: null,
    });
  });

  it("keeps the order of saves asked for while one runs, and tells when saving", async () => {
    const { writer, log } = fakeWriter(() => false, 50);
    const saving: boolean[] = [];
    const session = new ComposeSession(writer, 7, null, null, (s) => saving.push(s));
    void session.save(fields("1"));
    void session.save(fields("2"));
    void session.save(fields("3"));
    await vi.advanceTimersByTimeAsync(200);
    expect(log).toEqual(["add 1", "update 41 2", "update 41 3"]);
    expect(saving).toEqual([true, false]);
  });

  it("saves at once when the screen is left within 800 ms of an edit", async () => {
    const { writer, log } = fakeWriter();
    const session = new ComposeSession(writer, 7, null, null);
    session.edit(fields("quick"));
    await vi.advanceTimersByTimeAsync(100);
    session.flush();
    await vi.advanceTimersByTimeAsync(20);
    expect(log).toEqual(["add quick"]);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(log).toEqual(["add quick"]);
  });

  it("sends with the reply's kind and ids, after the earlier saves", async () => {
    const { writer, log } = fakeWriter();
    const prefill = { to: "", cc: "", subject: "Re: x", replyKind: "reply" as const, inReplyToProviderMessageId: "pm", inReplyToThreadId: "th" };
    const session = new ComposeSession(writer, 7, null, prefill);
    void session.save(fields("draft"));
    const sent = session.send(fields("final"));
    await vi.advanceTimersByTimeAsync(100);
    expect(await sent).toEqual({ ok: true });
    expect(log).toEqual(["add draft", "update 41 final", "queue 41"]);
    expect(writer.addEmailDraft).toHaveBeenCalledWith(expect.objectContaining({ replyKind: "reply", inReplyToProviderMessageId: "pm", inReplyToThreadId: "th" }));
  });

  it.each([
    ["the final save fails after an earlier one landed", (call: string) => call.startsWith("update"), ["add draft", "update 41 final failed"]],
    ["the first save fails", (call: string) => call.startsWith("add"), ["add draft failed", "add final failed"]],
  ])("queues nothing when %s", async (_name, failing, expected) => {
    const { writer, log } = fakeWriter((call) => failing(call));
    const session = new ComposeSession(writer, 7, null, null);
    void session.save(fields("draft"));
    const sent = session.send(fields("final"));
    await vi.advanceTimersByTimeAsync(100);
    expect(await sent).toEqual({ ok: false, error: expect.stringContaining("refused") });
    expect(log).toEqual(expected);
    expect(writer.queueEmailDraftSend).not.toHaveBeenCalled();
  });

  it("a discard during the first save waits for it and deletes that draft", async () => {
    const { writer, log } = fakeWriter(() => false, 50);
    const session = new ComposeSession(writer, 7, null, null);
    void session.save(fields("x"));
    const ask = vi.fn(async () => true);
    const closed = session.discard(ask);
    await vi.advanceTimersByTimeAsync(200);
    expect(await closed).toBe(true);
    expect(ask).toHaveBeenCalledOnce();
    expect(log).toEqual(["add x", "delete 41"]);
  });

  it.each([
    ["never saved: closes without asking", null, false, true, []],
    ["declined: stays and keeps the draft", 5, false, false, []],
    ["confirmed: deletes the draft", 5, true, true, ["delete 5"]],
  ])("discard %s", async (_name, draftId, yes, closes, expected) => {
    const { writer, log } = fakeWriter();
    const session = new ComposeSession(writer, 7, draftId, null);
    session.edit(fields("pending"));
    const ask = vi.fn(async () => yes);
    const closed = session.discard(ask);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS + 20);
    expect(await closed).toBe(closes);
    expect(ask).toHaveBeenCalledTimes(draftId === null ? 0 : 1);
    expect(log).toEqual(expected);
  });
});
