import { Globe } from "lucide-react";
import { useState } from "react";
import { faviconCandidates } from "../services/pages/pageTitle";

/** The page's icon: its own, else its site's, else a globe; dimmed once read. */
export function Favicon({ page }: { page: { favicon: string | null; url: string; completed: boolean } }) {
  const [failed, setFailed] = useState<ReadonlySet<string>>(() => new Set());
  const source = faviconCandidates(page).find((c) => !failed.has(c));
  const dim = page.completed ? "opacity-50" : "";
  if (!source) return <Globe aria-hidden className={`size-4 shrink-0 text-muted-foreground ${dim}`} />;
  return (
    <img
      key={source}
      src={source}
      alt=""
      loading="lazy"
      referrerPolicy="no-referrer"
      className={`size-4 shrink-0 rounded-sm ${dim}`}
      onError={() => setFailed((s) => new Set(s).add(source))}
    />
  );
}
