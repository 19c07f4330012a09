import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorText } from "../client/errorText";
import { reportClientError } from "../client/report";

interface Props {
  children: ReactNode;
  /** Reloads the page; replaceable so tests can see the press. */
  reload?: () => void;
}

interface State {
  error: unknown;
}

/**
 * The error boundary around the whole interface: a render error is reported
 * and the interface is replaced by an alert that offers a reload.
 */
export class ErrorScreen extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error("unknown error") };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    reportClientError(error, { source: "ErrorBoundary", componentStack: info.componentStack ?? "" });
  }

  render(): ReactNode {
    if (this.state.error === null) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div role="alert" className="fixed inset-0 flex items-center justify-center bg-background p-6 text-foreground">
        <div className="w-full max-w-lg space-y-4">
          <h1 className="text-xl font-semibold">Something went wrong</h1>
          <p className="text-sm text-muted-foreground">
            Qirō hit an error it couldn’t recover from. Your data is safe — reloading picks up where you left off. The
            problem has been reported.
          </p>
          <pre className="max-h-48 overflow-auto whitespace-pre-wrap rounded-md border border-border bg-muted p-3 font-mono text-xs">
            {errorText(this.state.error)}
          </pre>
          <button
            type="button"
            onClick={reload}
            className="rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90"
          >
            Reload
          </button>
        </div>
      </div>
    );
  }
}
