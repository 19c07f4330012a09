// jsdom has no ResizeObserver, which the popovers measure their anchors with;
// a silent one lets them open in unit tests.
export function stubResizeObserver(): void {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
}
