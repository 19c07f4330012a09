// The interface's error reporter. Every part of the interface hands its
// unexpected failures here with a source label. A report is normalised,
// de-duplicated for 10 s by its fingerprint, handed to the crash-report SDK
// when one was started, and sent with `report_error` without waiting. E-mail
// addresses are masked in everything that leaves the page. It never throws.

import { APP_VERSION } from "./config";
import { detectRuntime } from "./platform";
import type { ErrorReport } from "./types";

export interface ReportContext {
  source?: string;
  componentStack?: string;
}

export const DEDUPE_WINDOW_MS = 10_000;
export const MEMORY_LIMIT = 200;
export const MESSAGE_LIMIT = 500;
export const STACK_LIMIT = 8000;

const RESIZE_OBSERVER_NOISE = /^ResizeObserver loop (completed with undelivered notifications|limit exceeded)/;
const EMAIL = /[^\s"'()<>,;]+@[^\s"'()<>,;]+/g;

/** Replaces every e-mail address with "[email]". */
export function maskEmails(text: string): string {
  return text.replace(EMAIL, "[email]");
}

/**
 * The first `limit` UTF-16 units of the text, one fewer when the cut would
 * keep the first half of a surrogate pair: a lone half is no text that the
 * native side reads, and it would refuse the whole report.
 */
function cut(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const code = text.charCodeAt(limit - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? limit - 1 : limit);
}

/** The crash-report SDK, once started: the two calls the reporter makes. */
export interface CrashSdk {
  captureException(error: unknown, tags: { source: string }): void;
  captureMessage(message: string, tags: { source: string }): void;
}

let sdk: CrashSdk | null = null;
let sink: ((report: ErrorReport) => Promise<void>) | null = null;

/**
 * Names where reports go (the page's client). Set by the client module, so
 * that this module, which the clients themselves use, imports none of them.
 */
export function setReportSink(send: (report: ErrorReport) => Promise<void>): void {
  sink = send;
}
const lastReported = new Map<string, number>();

/** Marks the reporter as having a started SDK (or none again). */
export function useCrashSdk(started: CrashSdk | null): void {
  sdk = started;
}

/** Forgets the de-duplication memory. For tests only. */
export function resetReporterForTests(): void {
  lastReported.clear();
  sdk = null;
}

function normalise(error: unknown): { message: string; stack: string } {
  if (error instanceof Error) return { message: `${error.name}: ${error.message}`, stack: error.stack ?? "" };
  if (typeof error === "string") return { message: error, stack: "" };
  let text: string;
  try {
    text = JSON.stringify(error);
    if (text === undefined) text = String(error);
    else text = cut(text, MESSAGE_LIMIT);
  } catch {
    text = String(error);
  }
  return { message: text, stack: "" };
}

function firstFrame(stack: string): string | null {
  for (const line of stack.split("\n")) {
    const trimmed = line.trim();
    if (trimmed.startsWith("at ") || /@.+:\d+/.test(trimmed)) return trimmed;
  }
  return null;
}

/** The route of the page's hash without its query; "/" when there is none. */
export function currentRoute(): string {
  const hash = typeof location === "undefined" ? "" : location.hash;
  const route = hash.replace(/^#/, "").split("?")[0];
  return route === "" ? "/" : route;
}

/** Reports one error; never throws. */
export function reportClientError(error: unknown, context: ReportContext = {}): void {
  try {
    const { message, stack } = normalise(error);
    if (RESIZE_OBSERVER_NOISE.test(message)) return;
    const source = context.source ?? "";
    const frame = firstFrame(stack);
    const fingerprint = `${source}|${frame ?? message}`;

    const now = Date.now();
    const last = lastReported.get(fingerprint);
    if (last !== undefined && now - last < DEDUPE_WINDOW_MS) return;
    lastReported.set(fingerprint, now);
    if (lastReported.size > MEMORY_LIMIT) lastReported.clear();

    if (sdk) {
      if (error instanceof Error) sdk.captureException(error, { source });
      else sdk.captureMessage(message, { source });
    }

    const fullStack = context.componentStack ? `${stack}\n${context.componentStack}` : stack;
    const report: ErrorReport = {
      message: cut(maskEmails(message), MESSAGE_LIMIT),
      stack: cut(maskEmails(fullStack), STACK_LIMIT),
      route: currentRoute(),
      platform: detectRuntime(),
      app_version: APP_VERSION,
      // without a stack line the fingerprint carries the whole message, so
      // its addresses are masked as in `message`; a stack frame is kept as is
      fingerprint: frame === null ? maskEmails(fingerprint) : fingerprint,
    };
    sink?.(report).catch(() => {});
  } catch {
    // the reporter must never be the next error
  }
}

let started = false;

/** Installs the window's "error" and "unhandledrejection" listeners and starts the SDK when configured. */
export function startErrorReporting(): void {
  if (started || typeof window === "undefined") return;
  started = true;
  window.addEventListener("error", (event: ErrorEvent) => {
    reportClientError(event.error ?? event.message, { source: "window.error" });
  });
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    reportClientError(event.reason, { source: "unhandledrejection" });
  });
  startCrashSdk();
}

// The SDK is configured only when the build is given the service's project
// address; without one (this build, every test) nothing is loaded and
// nothing leaves the machine.
function startCrashSdk(): void {
  const dsn = import.meta.env.VITE_QIRO_CRASH_DSN as string | undefined;
  if (!dsn) return;
  import("@sentry/browser")
    .then((Sentry) => {
      Sentry.init({
        dsn,
        release: `qiro-web@${APP_VERSION}`,
        environment: "production",
        // personal data stays off: this SDK sends none unless told to
        tracesSampleRate: 0,
        initialScope: { tags: { platform: detectRuntime() } },
        beforeSend(event) {
          if (event.message) event.message = maskEmails(event.message);
          for (const exception of event.exception?.values ?? []) {
            if (exception.value) exception.value = maskEmails(exception.value);
          }
          return event;
        },
      });
      useCrashSdk({
        captureException: (error, tags) => Sentry.captureException(error, { tags }),
        captureMessage: (message, tags) => Sentry.captureMessage(message, { tags }),
      });
    })
    .catch(() => {});
}
