import { afterEach, describe, expect, it } from "vitest";
import "../../tests/support/mock";
import { getClient, resetClientForTests } from "./getClient";
import { NativeClient } from "./native";
import { detectPlatform, detectRuntime, nativeCapabilities } from "./platform";
import { WebClient } from "./web/WebClient";

type Flags = { __QIRO_IPC__?: unknown; __QIRO_MSSTORE__?: unknown; __QIRO_APPSTORE__?: unknown };
const w = window as unknown as Flags;
const ipc = w.__QIRO_IPC__;

afterEach(() => {
  w.__QIRO_IPC__ = ipc;
  delete w.__QIRO_MSSTORE__;
  delete w.__QIRO_APPSTORE__;
  resetClientForTests();
});

describe("client selection", () => {
  it("gives the native client inside the shell, once", () => {
    expect(detectRuntime()).toBe("desktop");
    const client = getClient();
    expect(client).toBeInstanceOf(NativeClient);
    expect(getClient()).toBe(client);
    expect(client.platform).toBe("desktop");
    expect(client.capabilities).toEqual(nativeCapabilities("desktop"));
  });

  it("gives the web client without the shell; signed out, its data and server calls need a session", async () => {
    delete w.__QIRO_IPC__;
    expect(detectRuntime()).toBe("web");
    const client = getClient();
    expect(client).toBeInstanceOf(WebClient);
    expect(client.platform).toBe("web");
    expect(client.capabilities).toMatchObject({ autoUpdate: false, bundledExtension: false, inlineOfflineReader: false, downloadPromos: true });
    await expect(client.listLists()).rejects.toThrow("not authenticated");
    await expect(client.fetchOfflineContent("p")).rejects.toBe("offline reader not available on this platform");
    await expect(client.adminUsers()).rejects.toThrow("not authenticated");
    expect(await client.initialModule()).toBeNull();
    expect(await client.checkForUpdate()).toBeNull();
  });
});

describe("platform", () => {
  it.each([
    [{}, "desktop"],
    [{ __QIRO_MSSTORE__: true }, "windows-store"],
    [{ __QIRO_MSSTORE__: "true" }, "desktop"],
    [{ __QIRO_APPSTORE__: true, __QIRO_MSSTORE__: true }, "macos-appstore"],
  ] as const)("flags %o give %s", (flags, expected) => {
    Object.assign(w, flags);
    expect(detectPlatform()).toBe(expected);
  });

  it("takes a mobile system first", () => {
    w.__QIRO_IPC__ = { ...(ipc as object), os: "android" };
    w.__QIRO_MSSTORE__ = true;
    expect(detectPlatform()).toBe("android");
  });

  it("gives the store build no update check and no extension copy, but download links and a rating link", () => {
    expect(nativeCapabilities("windows-store")).toMatchObject({
      autoUpdate: false,
      bundledExtension: false,
      downloadPromos: true,
      storeReviewUrl: expect.stringContaining("/detail/"),
    });
    expect(nativeCapabilities("ios").storeReviewUrl).toMatch(/\/app\/id\d+\?action=write-review$/);
    expect(nativeCapabilities("android").storeReviewUrl).toContain("/store/apps/details?id=");
  });
});
