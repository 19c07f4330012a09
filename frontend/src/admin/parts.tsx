// What every card of the console draws with: chips, figures, tables.
import type { ReactNode } from "react";
import type { Tone } from "./logic";
import type { Section } from "./useAdminConsole";
import * as T from "./texts";

export const TONE_TEXT: Record<Tone, string> = {
  red: "text-red-600 dark:text-red-400",
  amber: "text-amber-600 dark:text-amber-400",
  orange: "text-orange-600 dark:text-orange-400",
  green: "text-green-700 dark:text-green-400",
  grey: "text-muted-foreground",
  primary: "text-primary",
};

const TONE_CHIP: Record<Tone, string> = {
  red: "bg-red-500/15 text-red-700 dark:text-red-300",
  amber: "bg-amber-500/15 text-amber-700 dark:text-amber-300",
  orange: "bg-orange-500/15 text-orange-700 dark:text-orange-300",
  green: "bg-green-500/15 text-green-700 dark:text-green-300",
  grey: "bg-muted text-muted-foreground",
  primary: "bg-primary/15 text-primary",
};

export function Chip({ tone = "grey", children, title }: { tone?: Tone; children: ReactNode; title?: string }) {
  return (
    <span title={title} className={`inline-block rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap ${TONE_CHIP[tone]}`}>
      {children}
    </span>
  );
}

/** A card of the console: "Loading…" before its first answer, its failure, or its body. */
export function Card<D>({ title, section, children }: { title: string; section: Section<D>; children: (data: D) => ReactNode }) {
  return (
    <section aria-label={title} className="min-w-0 space-y-3 rounded-xl border bg-card/95 p-4 text-card-foreground shadow-sm">
      <h2 className="text-base font-semibold">{title}</h2>
      {section.data !== undefined ? (
        children(section.data)
      ) : section.error !== undefined ? (
        <p role="alert" className="text-sm break-words text-destructive">
          {section.error}
        </p>
      ) : (
        <p className="text-sm text-muted-foreground">{T.LOADING}</p>
      )}
    </section>
  );
}

/** One figure with its label above. */
export function Figure({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="min-w-0 rounded-lg bg-muted/50 px-3 py-2">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="truncate text-lg font-semibold tabular-nums">{value}</p>
    </div>
  );
}

export function Figures({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">{children}</div>;
}

/** A table that scrolls sideways on its own when the card is narrower. */
export function Table({ head, children, label }: { head: string[]; children: ReactNode; label: string }) {
  return (
    <div className="overflow-x-auto">
      <table aria-label={label} className="w-full text-left text-sm">
        <thead>
          <tr className="border-b text-xs text-muted-foreground">
            {head.map((h) => (
              <th key={h} scope="col" className="px-2 py-1.5 font-medium whitespace-nowrap">
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody className="divide-y">{children}</tbody>
      </table>
    </div>
  );
}

export const cellClass = "px-2 py-1.5 align-top";
export const DASH = "—";
