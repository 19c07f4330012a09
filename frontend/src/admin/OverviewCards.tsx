// The cards drawn from the server's overview: the server itself and the activity.
import { formatBytes } from "../services/formatBytes";
import { Meter } from "../services/progress/Meter";
import { countOf, diskView, formatUptime, signupDays } from "./logic";
import { Card, Figure, Figures, TONE_TEXT } from "./parts";
import type { Overview } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

const BAR = { red: "bg-red-500", amber: "bg-amber-500", primary: "bg-primary" } as Record<string, string>;

function DiskMeter({ disk }: { disk: Overview["disk"] }) {
  const view = diskView(disk);
  if (!view) return <p className="text-sm text-muted-foreground">{T.NO_DISK_STATS}</p>;
  return (
    <div className="space-y-1.5">
      <div className="flex flex-wrap items-baseline justify-between gap-x-3 text-sm">
        <span className="font-medium">{T.DISK}</span>
        <span className="tabular-nums text-muted-foreground">{view.line}</span>
      </div>
      <Meter label={T.DISK_METER} value={view.fill} fill={view.fill} fillClass={BAR[view.tone]} data-tone={view.tone} />
      <p className="text-xs tabular-nums text-muted-foreground">{view.percent}</p>
    </div>
  );
}

function ServerBody({ overview }: { overview: Overview }) {
  const { server, totals, storage } = overview;
  const quota = server.storage_quota_bytes;
  const over = totals.users_over_80pct ?? 0;
  return (
    <div className="space-y-3">
      <Figures>
        <Figure label={T.VERSION} value={`v${server.version}`} />
        <Figure label={T.UPTIME} value={formatUptime(server.uptime_secs)} />
        <Figure label={T.SYNC_EPOCH} value={server.sync_epoch} />
        <Figure label={T.SESSIONS} value={totals.active_sessions} />
      </Figures>
      <DiskMeter disk={overview.disk} />
      <p className="text-sm">
        {T.USED_BY} {formatBytes(storage.data_dir_bytes + storage.pg_database_bytes)}{" "}
        <span className="text-muted-foreground">
          ({formatBytes(storage.data_dir_bytes)} user data + {formatBytes(storage.pg_database_bytes)} central DB)
        </span>
      </p>
      <p className="text-sm">
        {T.QUOTA} {quota === null || quota === undefined ? T.UNLIMITED : formatBytes(quota)}
        {quota !== null && quota !== undefined && (
          <>
            {" · "}
            {countOf(over, "user")}{" "}
            <span className={over > 0 ? `font-semibold ${TONE_TEXT.orange}` : undefined}>{T.OVER_80}</span>
          </>
        )}
      </p>
    </div>
  );
}

export function ServerCard({ section }: { section: Section<Overview> }) {
  return <Card title={T.SERVER} section={section}>{(overview) => <ServerBody overview={overview} />}</Card>;
}

function SignupChart({ overview }: { overview: Overview }) {
  const { days, total } = signupDays(overview.activity.signups_by_day ?? [], Date.now());
  return (
    <div className="space-y-1.5">
      <p className="text-sm">
        <span className="font-medium">{T.SIGNUPS}</span> <span className="text-muted-foreground">{total} in 30 days</span>
      </p>
      {total === 0 ? (
        <p className="text-sm text-muted-foreground">{T.NO_SIGNUPS}</p>
      ) : (
        <div role="img" aria-label={T.SIGNUP_CHART} className="flex h-20 items-end gap-0.5">
          {days.map((d) => (
            <div key={d.day} title={`${d.day}: ${d.count}`} className="flex h-full flex-1 items-end">
              <div className="w-full rounded-t-sm bg-primary/80" style={{ height: `${Math.max(d.height * 100, d.count > 0 ? 4 : 1)}%` }} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function ActivityCard({ section }: { section: Section<Overview> }) {
  return (
    <Card title={T.ACTIVITY} section={section}>
      {(overview) => (
        <div className="space-y-3">
          <Figures>
            <Figure label={T.USERS} value={overview.totals.users} />
            <Figure label={T.ACTIVE_7D} value={overview.activity.active_users_7d} />
            <Figure label={T.ACTIVE_30D} value={overview.activity.active_users_30d} />
            <Figure label={T.DEVICES} value={overview.totals.devices} />
          </Figures>
          <SignupChart overview={overview} />
        </div>
      )}
    </Card>
  );
}
