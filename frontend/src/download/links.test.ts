import { describe, expect, it } from "vitest";
import {
  CHECKING,
  downloadLinks,
  guessPlatform,
  NO_LINKS,
  sectionOrder,
  statusLine,
  UNAVAILABLE,
  versionSuffix,
  type SectionId,
} from "./links";

const feed = (platforms: Record<string, string>, version: string | null = "2.3.4") => ({
  version,
  platforms: Object.fromEntries(Object.entries(platforms).map(([k, url]) => [k, { url, signature: "sig" }])),
});

describe("downloadLinks", () => {
  it.each([
    [
      "both archives: the Apple Silicon one gives the disk image",
      feed({
        "windows-x86_64": "https://h/r/Qiro_2.3.4_x64-setup.exe",
        "darwin-aarch64": "https://h/r/Qiro_aarch64.app.tar.gz",
        "darwin-x86_64": "https://h/r/Qiro_x64.app.tar.gz",
      }),
      {
        version: "2.3.4",
        windowsInstaller: "https://h/r/Qiro_2.3.4_x64-setup.exe",
        macDiskImage: "https://h/r/Qiro_aarch64.dmg",
        extensionZip: "/releases/qiro-extension-2.3.4.zip",
      },
    ],
    [
      "only the Intel archive still gives the disk image",
      feed({ "darwin-x86_64": "https://h/r/Qiro_x64.app.tar.gz" }),
      { version: "2.3.4", windowsInstaller: null, macDiskImage: "https://h/r/Qiro_x64.dmg", extensionZip: "/releases/qiro-extension-2.3.4.zip" },
    ],
    [
      "an archive that is no app bundle gives none",
      feed({ "darwin-aarch64": "https://h/r/Qiro_aarch64.tar.gz", "windows-x86_64": "https://h/w.exe" }),
      { version: "2.3.4", windowsInstaller: "https://h/w.exe", macDiskImage: null, extensionZip: "/releases/qiro-extension-2.3.4.zip" },
    ],
    [
      "without a version there is no extension archive",
      feed({ "windows-x86_64": "https://h/w.exe" }, null),
      { version: null, windowsInstaller: "https://h/w.exe", macDiskImage: null, extensionZip: null },
    ],
    ["no feed at all", null, NO_LINKS],
    ["platforms of the wrong shape", { version: "1", platforms: { "windows-x86_64": "https://h/w.exe" } }, { ...NO_LINKS, version: "1", extensionZip: "/releases/qiro-extension-1.zip" }],
  ])("%s", (_, given, expected) => {
    expect(downloadLinks(given)).toEqual(expected);
  });

  it.each([
    ["2.3.4", " (v2.3.4)"],
    [null, ""],
  ])("the version suffix of %s is %j", (version, suffix) => {
    expect(versionSuffix(version)).toBe(suffix);
  });
});

describe("the order of the platform cards", () => {
  const mac = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Safari/605.1.15";
  const android = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/120 Mobile Safari/537.36";
  it.each<[string, string, string, number, boolean, SectionId[]]>([
    ["a Mac", "MacIntel", mac, 0, true, ["macos", "windows", "mobile"]],
    ["a Mac without a disk image", "MacIntel", mac, 0, false, ["windows", "mobile"]],
    ["an iPad asking for the desktop site", "MacIntel", mac, 5, true, ["mobile", "windows", "macos"]],
    ["an iPhone", "iPhone", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", 5, true, ["mobile", "windows", "macos"]],
    ["Android by its agent", "Linux armv8l", android, 5, true, ["mobile", "windows", "macos"]],
    ["Linux", "Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64) Chrome/120", 0, true, ["windows", "macos", "mobile"]],
    ["Windows", "Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", 0, true, ["windows", "macos", "mobile"]],
  ])("%s", (_, platform, userAgent, maxTouchPoints, hasDiskImage, order) => {
    expect(sectionOrder(guessPlatform({ platform, userAgent, maxTouchPoints }), hasDiskImage)).toEqual(order);
  });
});

describe("the status line", () => {
  const installer = { ...NO_LINKS, windowsInstaller: "https://h/w.exe" };
  const diskImage = { ...NO_LINKS, macDiskImage: "https://h/m.dmg" };
  it.each([
    ["loading", NO_LINKS, CHECKING],
    ["failed", NO_LINKS, UNAVAILABLE],
    ["loaded", { ...NO_LINKS, version: "1.0.0" }, UNAVAILABLE],
    ["loaded", installer, null],
    ["loaded", diskImage, null],
  ] as const)("%s with %j: %j", (state, links, line) => {
    expect(statusLine(state, links)).toBe(line);
  });
});
