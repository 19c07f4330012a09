import { beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { resetClientForTests } from "./getClient";
import { maskEmails, reportClientError, resetReporterForTests, startErrorReporting, useCrashSdk } from "./report";
import { analyticsAllowed, isAnalyticsActive, startAnalytics } from "../shell/analytics";

const bridge = mockBridge();
const sent = () => bridge.callsOf("report_error").map((p) => p.report);
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(1_000_000);
  bridge.reset();
  resetClientForTests();
  resetReporterForTests();
  location.hash = "#/todo?list=3";
});

function errorWithStack(message: string, stack: string): Error {
  const e = new Error(message);
  e.stack = stack;
  return e;
}

describe("error reporter", () => {
  it("builds the record: masked and cut message and stack, route, platform, version, fingerprint", async () => {
    const error = errorWithStack("cannot load ann@example.com", "Error: cannot load ann@example.com\n    at load (index.js:10:5)\n    at run (index.js:20:1)");
    reportClientError(error, { source: "todo/useLists", componentStack: "\n    at TaskList (x.tsx:1:1)" });
    await flush();
    expect(sent()).toEqual([
      {
        message: "Error: cannot load [email]",
        stack: "Error: cannot load [email]\n    at load (index.js:10:5)\n    at run (index.js:20:1)\n\n    at TaskList (x.tsx:1:1)",
        route: "/todo",
        platform: "desktop",
        app_version: "1.0.10",
        fingerprint: "todo/useLists|at load (index.js:10:5)",
      },
    ]);
  });

  it.each([
    ["a text", "no database open", "no database open"],
    ["an object", { code: 7 }, '{"code":7}'],
    ["a number", 5, "5"],
    ["undefined", undefined, "undefined"],
  ])("normalises %s", async (_, value, message) => {
    reportClientError(value, { source: "s" });
    await flush();
    expect(sent()[0]).toMatchObject({ message, stack: "", fingerprint: `s|${message}` });
  });

  it("cuts the message at 500 and the stack at 8000 characters", async () => {
    reportClientError(errorWithStack("x".repeat(600), "s".repeat(9000)));
    await flush();
    expect(sent()[0].message).toHaveLength(500);
    expect(sent()[0].stack).toHaveLength(8000);
  });

  // Half a surrogate pair is no text the native side reads: the whole report
  // would be refused there.
  it.each([
    ["the message", errorWithStack(`${"x".repeat(492)}😀 and more`, ""), "message", 499],
    ["the stack", errorWithStack("m", `${"s".repeat(7999)}😀 and more`), "stack", 7999],
    ["an object's JSON text", { text: `${"x".repeat(490)}😀 and more` }, "message", 499],
  ])("never cuts %s between the halves of a character", async (_, value, key, length) => {
    reportClientError(value);
    await flush();
    const text: string = sent()[0][key];
    expect(new TextDecoder().decode(new TextEncoder().encode(text))).toBe(text);
    expect(text).toHaveLength(length);
  });

  it("masks e-mails in the fingerprint that is sent, without cutting it", async () => {
    reportClientError(`sign-in failed for bob@example.org ${"y".repeat(600)}`, { source: "auth" });
    await flush();
    const { fingerprint } = sent()[0];
    expect(fingerprint.startsWith("auth|sign-in failed for [email] ")).toBe(true);
    expect(fingerprint).not.toContain("bob@");
    expect(fingerprint.length).toBeGreaterThan(500);
  });

  it("takes a Firefox-style frame as the first stack line", async () => {
    reportClientError(errorWithStack("boom", "load@http://app/index.js:10:5\nrun@http://app/index.js:20:1"), { source: "x" });
    await flush();
    expect(sent()[0].fingerprint).toBe("x|load@http://app/index.js:10:5");
  });

  it("sends one report per fingerprint within 10 s", async () => {
    reportClientError("same", { source: "a" });
    vi.setSystemTime(1_000_000 + 9_999);
    reportClientError("same", { source: "a" });
    reportClientError("same", { source: "b" });
    vi.setSystemTime(1_000_000 + 10_000);
    reportClientError("same", { source: "a" });
    await flush();
    expect(sent().map((r) => r.fingerprint)).toEqual(["a|same", "b|same", "a|same"]);
  });

  it("clears its memory once it holds more than 200 fingerprints", async () => {
    for (let i = 0; i <= 200; i++) reportClientError(`e${i}`, { source: "m" });
    reportClientError("e0", { source: "m" });
    await flush();
    expect(sent()).toHaveLength(202);
    reportClientError("e0", { source: "m" });
    await flush();
    expect(sent()).toHaveLength(202);
  });

  it.each([
    "ResizeObserver loop completed with undelivered notifications.",
    "ResizeObserver loop limit exceeded",
  ])("drops %s", async (message) => {
    reportClientError(message, { source: "window.error" });
    await flush();
    expect(sent()).toEqual([]);
  });

  it("hands errors to a started SDK and never throws, even when sending fails", async () => {
    const sdk = { captureException: vi.fn(), captureMessage: vi.fn() };
    useCrashSdk(sdk);
    bridge.fail("report_error", "offline");
    const error = new Error("e");
    expect(() => reportClientError(error, { source: "x" })).not.toThrow();
    expect(() => reportClientError("text", { source: "y" })).not.toThrow();
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    expect(() => reportClientError(circular, { source: "z" })).not.toThrow();
    await flush();
    expect(sdk.captureException).toHaveBeenCalledWith(error, { source: "x" });
    expect(sdk.captureMessage).toHaveBeenCalledWith("text", { source: "y" });
  });

  it.each([
    ["write to a.b@c.de now", "write to [email] now"],
    ['"x@y.z"', '"[email]"'],
    ["<p@q.r>, s@t.u;", "<[email]>, [email];"],
    ["no address @ here", "no address @ here"],
  ])("masks %j as %j", (text, masked) => {
    expect(maskEmails(text)).toBe(masked);
  });

  it("reports the window's errors and unhandled rejections", async () => {
    startErrorReporting();
    window.dispatchEvent(new ErrorEvent("error", { error: errorWithStack("from window", "Error: from window\n    at f (a.js:1:1)") }));
    const rejection = new Event("unhandledrejection") as Event & { reason: unknown };
    rejection.reason = "install_update failed";
    window.dispatchEvent(rejection);
    await flush();
    expect(sent().map((r) => r.fingerprint)).toEqual(["window.error|at f (a.js:1:1)", "unhandledrejection|install_update failed"]);
  });
});

describe("analytics in the desktop window", () => {
  it("never starts", () => {
    startAnalytics();
    expect([analyticsAllowed(), isAnalyticsActive()]).toEqual([false, false]);
  });
});
