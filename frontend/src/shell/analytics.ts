// Analytics of the web edition. It is never active in the desktop window and
// this build configures no measurement id, so every call does nothing.

/** Starts analytics when this page may use it. */
export function startAnalytics(): void {}
