import { ShieldCheck, TriangleAlert } from "lucide-react";
import { formatRelativeTime } from "../services/devices";
import { formatBytes } from "../services/formatBytes";
import { datePart, quotaShare } from "./logic";
import { Card, cellClass, DASH, Table, TONE_TEXT } from "./parts";
import type { AdminUser } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

function UserRow({ user }: { user: AdminUser }) {
  const s = user.storage;
  const share = typeof user.percent_of_quota === "number" ? quotaShare(user.percent_of_quota) : null;
  return (
    <tr>
      <td className={cellClass}>
        <span className="inline-flex items-center gap-1.5">
          <span title={user.id} className="whitespace-nowrap">
            {user.email}
          </span>
          {user.is_admin && <ShieldCheck role="img" aria-label={T.ADMIN} className="size-3.5 shrink-0 text-primary" />}
          {!user.email_verified && (
            <TriangleAlert role="img" aria-label={T.NOT_VERIFIED} className={`size-3.5 shrink-0 ${TONE_TEXT.amber}`} />
          )}
        </span>
      </td>
      <td className={`${cellClass} whitespace-nowrap tabular-nums`}>{datePart(user.created_at)}</td>
      <td className={cellClass}>{user.acquisition_source || DASH}</td>
      <td
        className={`${cellClass} whitespace-nowrap tabular-nums`}
        title={`DB ${formatBytes(s.db_bytes)} · pages ${formatBytes(s.pages_bytes)} · mail ${formatBytes(s.mail_bytes)}`}
      >
        {formatBytes(s.total_bytes)}
        {share && <span className={`ml-1.5 text-xs ${share.tone ? `font-semibold ${TONE_TEXT[share.tone]}` : "text-muted-foreground"}`}>{share.text}</span>}
      </td>
      <td className={`${cellClass} tabular-nums`}>{user.device_count}</td>
      <td className={`${cellClass} tabular-nums`}>{user.session_count}</td>
      <td className={`${cellClass} tabular-nums`}>{user.op_count}</td>
      <td className={`${cellClass} tabular-nums`}>{user.mail_accounts}</td>
      <td className={`${cellClass} whitespace-nowrap`}>{user.last_seen_at ? formatRelativeTime(user.last_seen_at) : DASH}</td>
    </tr>
  );
}

export function UsersCard({ section }: { section: Section<AdminUser[]> }) {
  return (
    <Card title={T.USERS} section={section}>
      {(users) => (
        <Table head={T.USER_HEAD} label={T.USERS}>
          {users.map((u) => (
            <UserRow key={u.id} user={u} />
          ))}
        </Table>
      )}
    </Card>
  );
}
