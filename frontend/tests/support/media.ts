// A stand-in for window.matchMedia whose dark-scheme answer the test sets
// and whose change listeners it can fire.
export interface FakeMedia {
  setDark(dark: boolean): void;
  install(): void;
}

export function fakeColorScheme(initiallyDark = false): FakeMedia {
  let dark = initiallyDark;
  const listeners = new Set<() => void>();
  const list = {
    get matches() {
      return dark;
    },
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  return {
    setDark(value) {
      dark = value;
      for (const fn of [...listeners]) fn();
    },
    install() {
      Object.defineProperty(window, "matchMedia", {
        configurable: true,
        writable: true,
        value: (query: string) =>
          query === "(prefers-color-scheme: dark)" ? list : { matches: false, addEventListener() {}, removeEventListener() {} },
      });
    },
  };
}
