import type { ReactNode } from "react";

/** The centred card every account screen sits in: title "Qirō", a subtitle, the body, a footer. */
export function AuthCard({ subtitle, children, footer }: { subtitle: ReactNode; children: ReactNode; footer?: ReactNode }) {
  return (
    <div className="flex h-full items-center justify-center overflow-y-auto p-4">
      <div className="w-full max-w-sm space-y-5 rounded-xl border bg-card/95 p-6 text-card-foreground shadow-sm">
        <div className="space-y-1 text-center">
          <h1 className="text-2xl font-semibold">Qirō</h1>
          <p className="text-sm text-muted-foreground">{subtitle}</p>
        </div>
        {children}
        {footer && <div className="text-center text-xs text-muted-foreground">{footer}</div>}
      </div>
    </div>
  );
}

export const inputClass =
  "w-full rounded-md border border-input bg-background px-3 py-2 text-sm outline-none focus:ring-2 focus:ring-ring";
export const primaryButtonClass =
  "rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90 disabled:opacity-50";
export const plainButtonClass =
  "rounded-md border px-4 py-2 text-sm font-medium hover:bg-accent disabled:opacity-50";
export const errorClass = "text-sm text-destructive whitespace-pre-wrap";

/** A full-height centred "Loading…". */
export function Loading() {
  return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Loading…</div>;
}
