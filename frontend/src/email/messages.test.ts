import { describe, expect, it } from "vitest";
import { folder } from "./fixtures.test-support";
import {
  archiveTarget,
  escapeHtml,
  listKind,
  moveTargets,
  onlineBodyDocument,
  parseAddressList,
  replyPrefill,
  shortDate,
  sizeLabel,
  splitAddresses,
  type RepliedMessage,
} from "./messages";

const message = (extra: Partial<RepliedMessage> = {}): RepliedMessage => ({
  subject: "Plans",
  fromAddr: "bob@example.com",
  toAddrs: ["me@example.com", "carol@example.com"],
  ccAddrs: ["ME@Example.com", "dan@example.com"],
  providerMessageId: "pm-1",
  providerThreadId: "th-1",
  ...extra,
});

describe("replyPrefill", () => {
  it.each([
    ["reply adds Re: ", "reply", "Plans", "Re: Plans"],
    ["reply keeps RE: in capitals", "reply", "RE: x", "RE: x"],
    ["reply keeps a subject padded before Re:", "reply", "  re:x", "  re:x"],
    ["forward adds Fwd: ", "forward", "x", "Fwd: x"],
    ["forward keeps Fwd:", "forward", "Fwd: x", "Fwd: x"],
    ["forward keeps fwd: in small letters", "forward", "fwd: x", "fwd: x"],
    ["Re without a colon gets Re: ", "reply", "Re x", "Re: Re x"],
    ["an empty subject", "reply", "", "Re: "],
  ] as const)("%s", (_name, kind, subject, expected) => {
    expect(replyPrefill(message({ subject }), kind, "me@example.com").subject).toBe(expected);
  });

  it.each([
    ["reply goes to the sender only", "reply", "ME@EXAMPLE.COM", "bob@example.com", ""],
    ["reply all leaves out the own address in capitals", "reply_all", "ME@EXAMPLE.COM", "bob@example.com, carol@example.com", "dan@example.com"],
    ["reply all without an own address keeps everyone", "reply_all", null, "bob@example.com, me@example.com, carol@example.com", "ME@Example.com, dan@example.com"],
    ["forward has no recipients", "forward", "me@example.com", "", ""],
  ] as const)("%s", (_name, kind, own, to, cc) => {
    const prefill = replyPrefill(message(), kind, own);
    expect([prefill.to, prefill.cc]).toEqual([to, cc]);
  });

  it("reply all does not compare the sender with the own address, and drops empty entries", () => {
    const prefill = replyPrefill(message({ fromAddr: "me@example.com", toAddrs: ["", " carol@example.com "], ccAddrs: [] }), "reply_all", "me@example.com");
    expect([prefill.to, prefill.cc]).toEqual(["me@example.com, carol@example.com", ""]);
  });

  it.each([
    ["reply", "pm-1", "th-1"],
    ["reply_all", "pm-1", "th-1"],
    ["forward", null, null],
  ] as const)("%s refers to the message %s", (kind, id, thread) => {
    const prefill = replyPrefill(message(), kind, "me@example.com");
    expect([prefill.replyKind, prefill.inReplyToProviderMessageId, prefill.inReplyToThreadId]).toEqual([kind, id, thread]);
  });
});

describe("shortDate", () => {
  const now = new Date("2026-12-17T09:30:00Z");
  it.each([
    ["today shows the time", "2026-12-17 08:05:33", "08:05"],
    ["today with a T separator", "2026-12-17T23:59:00Z", "23:59"],
    ["this year", "2026-03-05 10:00:00", "Mar 5"],
    ["another year", "2025-03-05 10:00:00", "Mar 5 2025"],
    ["a month out of range", "2026-13-05 10:00:00", "13 5"],
    ["a missing part", "2026-03", "2026-03"],
    ["an empty part: its first ten characters", "2026--05 10:00", "2026--05 1"],
    ["no timestamp", null, ""],
  ])("%s", (_name, text, expected) => {
    expect(shortDate(text, now)).toBe(expected);
  });
});

describe("sizeLabel", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1.5 * 1024 * 1024, "1.5 MB"],
  ])("%d → %s", (bytes, label) => {
    expect(sizeLabel(bytes)).toBe(label);
  });
});

describe("address lists", () => {
  it.each([
    ["a list of texts", '["a@x.io","b@x.io"]', ["a@x.io", "b@x.io"]],
    ["bad JSON", "[a@x.io", []],
    ["not a list", '{"to":"a@x.io"}', []],
    ["a bare text", '"a@x.io"', []],
    ["numbers and nulls dropped", '["a@x.io", 5, null, ["b"]]', ["a@x.io"]],
    ["empty text", "", []],
    ["null", null, []],
  ])("%s", (_name, json, expected) => {
    expect(parseAddressList(json)).toEqual(expected);
  });

  it.each([
    ["commas and spaces", " a@x.io, ,b@x.io ,", ["a@x.io", "b@x.io"]],
    ["empty", "  ", []],
  ])("splitting %s", (_name, text, expected) => {
    expect(splitAddresses(text)).toEqual(expected);
  });
});

describe("message bodies", () => {
  it("escapes the four markup characters", () => {
    expect(escapeHtml(`<b>"Tom" & Jerry</b>`)).toBe("&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;");
  });

  it("puts plain text in a pre block, escaped", () => {
    const doc = onlineBodyDocument(null, "Hi <b>there</b>", false);
    expect(doc).toContain('<pre style="white-space:pre-wrap;font-family:sans-serif">Hi &lt;b&gt;there&lt;/b&gt;</pre>');
  });

  it.each([
    ["blocks remote images", false, "img-src data:\""],
    ["allows remote images when asked", true, "img-src data: http: https:\""],
  ])("the policy comes first and %s", (_name, images, policy) => {
    const doc = onlineBodyDocument('<img src="http://127.0.0.1/pixel.gif">', null, images);
    expect(doc.startsWith('<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; style-src \'unsafe-inline\'; ')).toBe(true);
    expect(doc).toContain(policy);
    expect(doc.endsWith('<img src="http://127.0.0.1/pixel.gif">')).toBe(true);
  });
});

describe("folders of a message", () => {
  const folders = [
    folder(1, 1, "Inbox"),
    folder(2, 1, "Drafts"),
    folder(3, 1, "Archive"),
    folder(4, 1, "Old", { kind: "archive", offlinePolicy: "online" }),
  ];
  it.each([
    ["the first archive folder", 1, 3],
    ["another archive folder from inside the first", 3, 4],
  ])("archive target: %s", (_name, current, expected) => {
    expect(archiveTarget(folders, current)?.id).toBe(expected);
  });

  it("has no archive target without another archive folder", () => {
    expect(archiveTarget(folders.slice(0, 3), 3)).toBeNull();
  });

  it("moves to the others but drafts", () => {
    expect(moveTargets(folders, 1).map((f) => f.id)).toEqual([3, 4]);
  });

  it.each([
    ["drafts", folder(2, 1, "Drafts"), "drafts"],
    ["an offline folder", folder(1, 1, "Inbox"), "local"],
    ["an online-only folder", folder(4, 1, "Old", { offlinePolicy: "online" }), "online"],
    ["an online-only drafts folder", folder(5, 1, "Drafts", { offlinePolicy: "online" }), "drafts"],
  ])("list of %s", (_name, f, kind) => {
    expect(listKind(f)).toBe(kind);
  });
});
