import type { CalyraClient } from "./client";
import { NativeClient } from "./native";
import { detectRuntime } from "./platform";
import { setReportSink } from "./report";
import { WebClient } from "./web/WebClient";

let client: CalyraClient | null = null;

/** The page's one client, made on first use: native inside the shell, web elsewhere. */
export function getClient(): CalyraClient {
  client ??= detectRuntime() === "web" ? new WebClient() : new NativeClient();
  return client;
}

setReportSink((report) => getClient().reportError(report));

/** Forgets the client, so the next getClient() chooses again. For tests only. */
export function resetClientForTests(): void {
  client = null;
}
