// The interface's error reporter. Every part of the interface hands its
// unexpected failures here with a source label; it never throws.

export interface ReportContext {
  source?: string;
  componentStack?: string;
}

/** Reports one error; for now it is written to the console only. */
export function reportClientError(error: unknown, context: ReportContext = {}): void {
  try {
    console.error(`[${context.source ?? "unknown"}]`, error, context.componentStack ?? "");
  } catch {
    // a console that cannot print is no reason to fail the caller
  }
}

/** Installs the window's error listeners; filled in with the reporter. */
export function startErrorReporting(): void {}
