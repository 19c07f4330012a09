import { describe, expect, it, vi } from "vitest";
import { fakeColorScheme } from "../../../tests/support/media";
import pageSource from "../../../index.html?raw";
import { applyLook, isDark, readAppearance, readTheme, setTheme, startTheme, subscribeTheme } from "./theme";

const guardSource = pageSource.match(/<script>([\s\S]*?)<\/script>/)![1];

const UNREADABLE = Symbol("unreadable");
type Stored = string | null | typeof UNREADABLE;

function store(key: string, value: Stored) {
  if (typeof value === "string") localStorage.setItem(key, value);
}

function look() {
  const root = document.documentElement;
  return { theme: root.getAttribute("data-theme"), dark: root.classList.contains("dark") };
}

function unmark() {
  document.documentElement.removeAttribute("data-theme");
  document.documentElement.classList.remove("dark");
}

function withStorage(theme: Stored, appearance: Stored) {
  store("qiro_theme", theme);
  store("qiro_appearance", appearance);
  const getItem = Storage.prototype.getItem;
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(function (this: Storage, key: string) {
    if ((key === "qiro_theme" && theme === UNREADABLE) || (key === "qiro_appearance" && appearance === UNREADABLE)) {
      throw new DOMException("denied", "SecurityError");
    }
    return getItem.call(this, key);
  });
}

describe("inline theme guard", () => {
  const themes: Stored[] = ["minimal", "ocean", "forest", "sunset", null, UNREADABLE];
  const appearances: Stored[] = ["system", "light", "dark", "sepia", null, UNREADABLE];
  const cases = themes.flatMap((t) => appearances.flatMap((a) => [false, true].map((d) => [t, a, d] as const)));

  it.each(cases)("theme %s, appearance %s, system dark %s: marks the root as the theme module does", (t, a, d) => {
    fakeColorScheme(d).install();
    withStorage(t, a);
    new Function(guardSource)();
    const guarded = look();
    unmark();
    applyLook();
    expect(guarded).toEqual(look());
  });

  it.each([
    ["ocean", "dark", false, { theme: "ocean", dark: true }],
    ["forest", "light", true, { theme: "forest", dark: false }],
    ["sunset", "system", true, { theme: null, dark: true }],
    ["minimal", "sepia", false, { theme: null, dark: false }],
    [UNREADABLE, UNREADABLE, false, { theme: null, dark: false }],
  ] as const)("theme %s, appearance %s, system dark %s gives %o", (t, a, d, expected) => {
    fakeColorScheme(d).install();
    withStorage(t, a);
    new Function(guardSource)();
    expect(look()).toEqual(expected);
  });
});

describe("theme module", () => {
  it("reads stored values outside the tables and unreadable storage as the defaults", () => {
    fakeColorScheme(false).install();
    localStorage.setItem("qiro_theme", "neon");
    localStorage.setItem("qiro_appearance", "dim");
    expect([readTheme(), readAppearance(), isDark()]).toEqual(["minimal", "system", false]);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect([readTheme(), readAppearance()]).toEqual(["minimal", "system"]);
  });

  it("follows the system scheme under appearance system and rewrites both theme-color metas", () => {
    document.head.innerHTML =
      '<meta name="theme-color" media="(prefers-color-scheme: light)" content="#ffffff">' +
      '<meta name="theme-color" media="(prefers-color-scheme: dark)" content="#0a0a0a">';
    const media = fakeColorScheme(false);
    media.install();
    localStorage.setItem("qiro_theme", "ocean");
    const heard = vi.fn();
    const unsubscribe = subscribeTheme(heard);
    const stop = startTheme();
    const metas = () => [...document.querySelectorAll("meta[name=theme-color]")].map((m) => m.getAttribute("content"));
    expect(look()).toEqual({ theme: "ocean", dark: false });
    expect(metas()).toEqual(["#eff9fd", "#eff9fd"]);
    media.setDark(true);
    expect(look()).toEqual({ theme: "ocean", dark: true });
    expect(metas()).toEqual(["#0a1a28", "#0a1a28"]);
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
    unsubscribe();
  });

  it("applies another window's change of either key, and a cleared storage", () => {
    fakeColorScheme(false).install();
    const stop = startTheme();
    const heard = vi.fn();
    const unsubscribe = subscribeTheme(heard);
    localStorage.setItem("qiro_theme", "forest");
    window.dispatchEvent(new StorageEvent("storage", { key: "qiro_theme" }));
    expect(look().theme).toBe("forest");
    window.dispatchEvent(new StorageEvent("storage", { key: "qiro_unrelated" }));
    expect(heard).toHaveBeenCalledTimes(1);
    localStorage.clear();
    window.dispatchEvent(new StorageEvent("storage", { key: null }));
    expect(look().theme).toBeNull();
    expect(heard).toHaveBeenCalledTimes(2);
    stop();
    unsubscribe();
  });

  it("still applies and notifies when the write fails", () => {
    fakeColorScheme(false).install();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const heard = vi.fn();
    const unsubscribe = subscribeTheme(heard);
    expect(() => setTheme("ocean")).not.toThrow();
    expect(heard).toHaveBeenCalledTimes(1);
    expect(look().theme).toBeNull();
    unsubscribe();
  });
});
