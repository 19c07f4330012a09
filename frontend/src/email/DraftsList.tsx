import { Trash2 } from "lucide-react";
import type { CalyraClient } from "../client/client";
import type { EmailDraftDto } from "../client/types";
import { parseAddressList, shortDate } from "./messages";
import { StatusBadge } from "./StatusBadge";
import { MAIL_TEXT } from "./texts";
import { useDrafts } from "./useDrafts";

/** The drafts (and outbox) of an account; an entry opens compose on it. */
export function DraftsList({ client, accountId, onOpen }: { client: CalyraClient; accountId: number; onOpen(draft: EmailDraftDto): void }) {
  const drafts = useDrafts(client, accountId);
  if (drafts.length === 0) return <p className="p-6 text-center text-sm text-muted-foreground">{MAIL_TEXT.noDrafts}</p>;
  return (
    <ul className="min-h-0 flex-1 overflow-y-auto">
      {drafts.map((draft) => {
        const to = parseAddressList(draft.toAddrs);
        return (
          <li key={draft.id} className="group relative border-b">
            <button
              type="button"
              className="block w-full px-3 py-2 pr-10 text-left text-sm hover:bg-accent/60 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring"
              onClick={() => onOpen(draft)}
            >
              <span className="flex items-center gap-2">
                <span className="min-w-0 flex-1 truncate font-medium">{draft.subject || MAIL_TEXT.noSubject}</span>
                <StatusBadge status={draft.status} error={draft.sendError} />
                <span className="shrink-0 text-xs tabular-nums text-muted-foreground">{shortDate(draft.updatedAt)}</span>
              </span>
              <span className="block truncate text-muted-foreground">{to.length > 0 ? MAIL_TEXT.to + to.join(", ") : MAIL_TEXT.noRecipients}</span>
            </button>
            <button
              type="button"
              aria-label={MAIL_TEXT.deleteDraft}
              title={MAIL_TEXT.deleteDraft}
              className="absolute right-2 top-1/2 hidden -translate-y-1/2 rounded p-1 text-muted-foreground hover:bg-background hover:text-destructive focus-visible:flex focus-visible:outline-2 focus-visible:outline-ring group-hover:flex"
              onClick={() => client.deleteEmailDraft(draft.id).catch(() => {})}
            >
              <Trash2 className="size-4" />
            </button>
          </li>
        );
      })}
    </ul>
  );
}
