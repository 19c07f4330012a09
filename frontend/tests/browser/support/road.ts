// The programs of the real road, without any test framework: the stand-in
// server, and devices (a qiro-test-bridge on a fresh data folder serving the
// built interface, with pages in chromium). realRoad.ts gives them to test
// files with their hooks; the screenshot run uses them directly.
//
// The programs are found in QIRO_BUILD_DIR (default <repo>/build/test); the
// interface served is this repository's frontend/dist, built beforehand
// (`npm run build`).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { READY_MS } from "./browser";

export const frontendDir = fileURLToPath(new URL("../../../", import.meta.url));
export const distDir = join(frontendDir, "dist");
/** Whether the built interface carries the browser engine: the web edition's journeys need it. */
export const engineBuilt = (() => {
  const assets = join(distDir, "assets");
  return existsSync(assets) && readdirSync(assets).some((name) => /^calyra_wasm_bg-.*\.wasm$/.test(name));
})();
/** make test's one switch that leaves the browser engine, and so the web edition's journeys, out. */
export const engineLeftOut = process.env.QIRO_WEB_ENGINE === "0";
/**
 * Fails the journeys of the web edition when the built interface lacks the
 * engine: a missing engine is a build that left it out, never a reason to skip.
 */
export function requireEngine(): void {
  if (!engineBuilt)
    throw new Error(
      `${distDir} carries no browser engine: build it first (make web-engine, then npm run build), ` +
        "or leave the web edition's journeys out with QIRO_WEB_ENGINE=0",
    );
}
export const buildDir = process.env.QIRO_BUILD_DIR ?? join(frontendDir, "..", "build", "test");
const bridgeSource = readFileSync(new URL("../../real-bridge.js", import.meta.url), "utf8");

export const WIDE = { width: 1280, height: 800 };
export const NARROW = { width: 700, height: 800 };
/**
 * The time a real-road test may take: programs start, accounts hash their
 * passwords and pages load under a sanitizer build, often on a busy machine.
 * Give it to the describe: describe("…", { timeout: ROAD_TIMEOUT }, …).
 */
export const ROAD_TIMEOUT = 120_000;

/**
 * The ceiling for a poll or a wait on what a page shows after an action: on a
 * loaded two-core machine a sanitizer-built bridge and chromium sharing the
 * cores take many times their usual seconds, and a poll that succeeds returns
 * at once, so only a real failure waits this long.
 */
export const POLL_MS = 60_000;
/** The sync loop's wait between passes on the road (the application waits 15 s). */
export const SYNC_INTERVAL_MS = 1000;

function program(relative: string): string {
  const path = join(buildDir, relative);
  if (!existsSync(path)) throw new Error(`${path} is missing: build it (cmake --build ${buildDir} --target ${relative.split("/").pop()}) or set QIRO_BUILD_DIR`);
  return path;
}

/** A running child program that printed its address as its first line. */
interface Started {
  child: ChildProcess;
  url: string;
  output: () => string;
}

function startProgram(path: string, args: string[]): Promise<Started> {
  const child = spawn(path, args, {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0", UBSAN_OPTIONS: "print_stacktrace=1" },
  });
  let log = "";
  child.stderr!.on("data", (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    let out = "";
    const fail = (why: string) => reject(new Error(`${path}: ${why}\n${log}`));
    // generous: a sanitizer build on a machine busy with other tests starts slowly
    const timer = setTimeout(() => fail(`printed no address within ${READY_MS / 1000} s`), READY_MS);
    child.on("exit", (code) => {
      clearTimeout(timer);
      fail(`exited with ${code}`);
    });
    child.stdout!.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n");
      if (line.length < 2) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      child.stdout!.removeAllListeners("data");
      child.stdout!.resume();
      resolve({ child, url: line[0].trim().replace(/\/+$/, ""), output: () => log });
    });
  });
}

function stopProgram(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const kill = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(kill);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

async function answer(response: Response): Promise<unknown> {
  const text = await response.text();
  if (!response.ok) throw text;
  return text === "" ? null : JSON.parse(text);
}

/** A running stand-in server. */
export interface StandInServer {
  url: string;
  /** Its state folder; mail for a connected account goes into mailbox/<folder>/. */
  folder: string;
  /** The mails of the outbox: verification and reset tokens. */
  mail(): Promise<{ kind: string; email: string; token: string }[]>;
  /** The newest token mailed to `email` ("verify" or "reset" as `kind`). */
  tokenFor(email: string, kind?: string): Promise<string>;
  /** POST to one of the stand-in's /_dev/ switches. */
  control(path: string, body: unknown): Promise<unknown>;
  stop(): Promise<void>;
}

/** A dialog answer (see app_lib/shell/dialog_answers.h). */
export type DialogAnswer =
  | { kind: "save" | "open"; path: string | null }
  | { kind: "message"; answer: boolean };

export interface Device {
  /** The bridge's address; the page is served from it. */
  origin: string;
  /** The bridge's data folder. */
  folder: string;
  /** The account signed up by signUp(). */
  email: string;
  password: string;
  /** Calls a native command as the page would; rejects with its error text. */
  invoke<T = unknown>(command: string, args?: object): Promise<T>;
  /** Registers a new account through the command and signs it in (with the Tasks list the screen makes). */
  signUp(email?: string, password?: string): Promise<void>;
  /** Queues answers for the next dialogs and message boxes (unqueued ones cancel). */
  queueDialogs(...answers: DialogAnswer[]): Promise<void>;
  /** Every dialog asked so far, with its answer. */
  dialogs(): Promise<any[]>;
  /** Every URL and path the opener was asked to open. */
  opened(): Promise<string[]>;
  /** Every notification the page showed. */
  notifications(): Promise<{ title: string; body: string }[]>;
  /** Opens the page at `path` (say "/#/todo") in a new browser context. */
  open(path?: string, viewport?: { width: number; height: number }, options?: { hasTouch?: boolean; isMobile?: boolean }): Promise<Page>;
  /** The page opened last. */
  page: Page;
  /** Errors thrown in the device's pages. */
  errors: string[];
  /** What the bridge wrote on standard error. */
  log(): string;
  stop(): Promise<void>;
}

export interface DeviceOptions {
  /** The sync loop's wait between passes (SYNC_INTERVAL_MS by default). */
  syncIntervalMs?: number;
}

export interface StandInOptions {
  /** New accounts start unverified (to test the verification mail). */
  unverified?: boolean;
  /** The feature flags the server gives every account (say ["email"]; [] for none). */
  flags?: string[];
  /**
   * The folder of the stand-in's local mailbox (one sub-folder per mail
   * folder, one message file each), read when an account connects.
   */
  mailbox?: string;
  /** The server also serves a built interface (the web edition) at its own address: this repository's, or the folder given. */
  web?: boolean | string;
  /** HTTPS with a certificate of its own and signed answers; the server writes what a client needs to client.json in its folder. */
  https?: boolean;
  /** The accounts, by e-mail, that may use the admin routes. */
  admins?: string[];
}

let emailCounter = 0;

/** A fresh address for an account of this run. */
export const newEmail = (name = "user") => `${name}-${process.pid}-${Date.now()}-${++emailCounter}@example.com`;

/** Starts a stand-in server on a new state folder (removed when it stops). */
export async function startStandIn(options: StandInOptions = {}): Promise<StandInServer> {
  const folder = mkdtempSync(join(tmpdir(), "qiro-road-server-"));
  const args = ["--state-dir", folder];
  if (options.unverified) args.push("--unverified");
  if (options.flags) args.push("--flags", options.flags.join(","));
  if (options.mailbox) args.push("--mailbox", options.mailbox);
  if (options.web) args.push("--web", typeof options.web === "string" ? options.web : distDir);
  if (options.https) args.push("--https");
  for (const email of options.admins ?? []) args.push("--admin", email);
  const started = await startProgram(program("devserver/qiro-devserver"), args);
  const server: StandInServer = {
    url: started.url,
    folder,
    async mail() {
      const body = (await answer(await fetch(`${server.url}/_dev/mail`))) as { mail: any[] };
      return body.mail;
    },
    async tokenFor(email, kind = "verify") {
      const found = (await server.mail()).filter((m) => m.email === email && m.kind.includes(kind));
      if (found.length === 0) throw new Error(`no ${kind} mail for ${email}`);
      return found[found.length - 1].token;
    },
    async control(path, body) {
      return answer(
        await fetch(`${server.url}${path}`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(body),
        }),
      );
    },
    async stop() {
      await stopProgram(started.child);
      rmSync(folder, { recursive: true, force: true });
    },
  };
  return server;
}

/** Starts a device on `server`: a bridge on a fresh data folder (removed when it stops). */
export async function startDevice(browser: Browser, server: StandInServer, options: DeviceOptions = {}): Promise<Device> {
  const folder = mkdtempSync(join(tmpdir(), "qiro-road-device-"));
  const started = await startProgram(program("desktop/qiro-test-bridge"), [
    "--server", server.url,
    "--data", folder,
    "--dist", distDir,
    "--sync-interval-ms", String(options.syncIntervalMs ?? SYNC_INTERVAL_MS),
  ]);
  const origin = started.url;
  const contexts: BrowserContext[] = [];
  const get = async (path: string) => answer(await fetch(`${origin}${path}`));
  const device: Device = {
    origin,
    folder,
    email: "",
    password: "",
    page: undefined as unknown as Page,
    errors: [],
    async invoke<T>(command: string, args: object = {}) {
      return (await answer(
        await fetch(`${origin}/invoke/${encodeURIComponent(command)}`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(args),
        }),
      )) as T;
    },
    async signUp(email = newEmail(), password = "secret-pass-1") {
      await device.invoke("register", { email, password });
      // a new account starts with its Tasks list, as the register screen makes it
      await device.invoke("add_task_list", { name: "Tasks", kind: "list" });
      device.email = email;
      device.password = password;
    },
    async queueDialogs(...answers) {
      await answer(
        await fetch(`${origin}/_test/dialogs`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(answers),
        }),
      );
    },
    dialogs: async () => (await get("/_test/dialogs")) as any[],
    opened: async () => (await get("/_test/opened")) as string[],
    notifications: async () => (await get("/_test/notifications")) as { title: string; body: string }[],
    async open(path = "/", viewport = WIDE, options = {}) {
      // numbers and currencies follow the locale: the journeys read them in en-US
      const context = await browser.newContext({ viewport, locale: "en-US", ...options });
      contexts.push(context);
      await context.addInitScript({ content: bridgeSource });
      const page = await context.newPage();
      page.on("pageerror", (e) => device.errors.push(e.message));
      await page.goto(origin + path, { timeout: READY_MS });
      await page.waitForFunction(() => (window as any).__QIRO_ROAD__?.streamOpen() === true, undefined, { timeout: READY_MS });
      device.page = page;
      return page;
    },
    log: () => started.output(),
    async stop() {
      await Promise.all(contexts.splice(0).map((c) => c.close().catch(() => {})));
      await stopProgram(started.child);
      rmSync(folder, { recursive: true, force: true });
    },
  };
  return device;
}

