import { formatRelativeTime } from "../services/devices";
import { mailChips } from "./logic";
import { Card, cellClass, Chip, DASH, Table, TONE_TEXT } from "./parts";
import type { MailQueue } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

function QueueBody({ queue }: { queue: MailQueue }) {
  const chips = mailChips(queue.counts);
  const recent = queue.recent ?? [];
  return (
    <div className="space-y-3">
      {chips.length === 0 ? (
        <p className="text-sm text-muted-foreground">{T.QUEUE_EMPTY}</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {chips.map((c) => (
            <Chip key={c.status} tone={c.tone}>{`${c.status}: ${c.count}`}</Chip>
          ))}
        </div>
      )}
      {recent.length > 0 && (
        <Table head={T.MAIL_HEAD} label={T.MAIL_QUEUE}>
          {recent.map((job) => (
            <tr key={job.id}>
              <td className={cellClass}>{job.kind}</td>
              <td className={`${cellClass} whitespace-nowrap`} title={job.account_uuid}>
                {job.email}
              </td>
              <td className={`${cellClass} ${job.status === "failed" ? `font-medium ${TONE_TEXT.red}` : ""}`}>{job.status}</td>
              <td className={`${cellClass} tabular-nums`}>{job.attempts}</td>
              <td className={`${cellClass} max-w-72`}>
                <span className="line-clamp-2 break-words" title={job.last_error || undefined}>
                  {job.last_error || DASH}
                </span>
              </td>
              <td className={`${cellClass} whitespace-nowrap`}>{formatRelativeTime(job.created_at)}</td>
            </tr>
          ))}
        </Table>
      )}
    </div>
  );
}

export function MailQueueCard({ section }: { section: Section<MailQueue> }) {
  return <Card title={T.MAIL_QUEUE} section={section}>{(queue) => <QueueBody queue={queue} />}</Card>;
}
