import { statusWord } from "./messages";

const TONES: Record<string, string> = {
  queued: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
  sending: "bg-blue-500/15 text-blue-700 dark:text-blue-400",
  sent: "bg-green-500/15 text-green-700 dark:text-green-400",
  failed: "bg-red-500/15 text-red-700 dark:text-red-400",
};

/** A draft's sending state, with the send error as its tooltip; nothing for a plain draft. */
export function StatusBadge({ status, error }: { status: string; error: string | null }) {
  if (status === "draft") return null;
  return (
    <span title={error ?? undefined} className={`shrink-0 rounded-full px-2 py-0.5 text-xs font-medium ${TONES[status] ?? "bg-muted text-muted-foreground"}`}>
      {statusWord(status)}
    </span>
  );
}
