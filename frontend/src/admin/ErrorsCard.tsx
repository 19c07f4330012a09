import { Fragment, useState } from "react";
import { ExternalLink } from "../client/links";
import { NATIVE_PLATFORM } from "../client/platform";
import { formatRelativeTime } from "../services/devices";
import { countOf, sentryTime, sourceTone, webAddress } from "./logic";
import { Card, cellClass, Chip, DASH, Figure, Figures, Table } from "./parts";
import type { ErrorsAnswer, SentryAnswer } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

type Report = ErrorsAnswer["recent"][number];

function ReportRows({ report }: { report: Report }) {
  const [open, setOpen] = useState(false);
  const stack = report.stack || null;
  const toggle = () => stack && setOpen((o) => !o);
  return (
    <>
      <tr
        className={stack ? "cursor-pointer hover:bg-accent/50 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring" : undefined}
        title={stack ? (open ? T.HIDE_STACK : T.SHOW_STACK) : undefined}
        aria-expanded={stack ? open : undefined}
        tabIndex={stack ? 0 : undefined}
        onClick={toggle}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            toggle();
          }
        }}
      >
        <td className={cellClass}>
          <Chip tone={sourceTone(report.source)}>{report.source === NATIVE_PLATFORM ? "desktop" : report.source}</Chip>
        </td>
        <td className={`${cellClass} max-w-96`}>
          <span className="line-clamp-2 break-words" title={report.message}>
            {report.message}
          </span>
        </td>
        <td className={cellClass}>
          <div className="break-all">{report.route || DASH}</div>
          {report.email && <div className="text-xs text-muted-foreground">{report.email}</div>}
        </td>
        <td className={`${cellClass} tabular-nums`}>{report.count}</td>
        <td className={`${cellClass} whitespace-nowrap`}>{report.app_version || DASH}</td>
        <td className={`${cellClass} whitespace-nowrap`}>{formatRelativeTime(report.last_seen_at)}</td>
      </tr>
      {open && stack && (
        <tr>
          <td colSpan={6} className="px-2 pb-2">
            <pre className="max-h-64 overflow-auto rounded-md bg-muted p-2 text-xs whitespace-pre-wrap">{stack}</pre>
          </td>
        </tr>
      )}
    </>
  );
}

function SentryList({ section }: { section: Section<SentryAnswer> }) {
  if (section.unavailable) return null;
  const body = () => {
    if (section.error !== undefined) return <p className="text-sm text-destructive">{section.error}</p>;
    if (!section.data) return <p className="text-sm text-muted-foreground">{T.LOADING}</p>;
    const { org, project, issues } = section.data;
    if (!issues?.length) return <p className="text-sm text-muted-foreground">{`Nothing unresolved in ${org}/${project}.`}</p>;
    return (
      <ul className="divide-y">
        {issues.map((issue) => {
          const link = webAddress(issue.permalink);
          return (
            <li key={issue.id} className="flex items-start justify-between gap-3 py-1.5 text-sm">
              <div className="min-w-0">
                {link ? (
                  <ExternalLink href={link} className="break-words text-primary underline-offset-2 hover:underline">
                    {issue.title}
                  </ExternalLink>
                ) : (
                  <span className="break-words">{issue.title}</span>
                )}
                {issue.culprit && <p className="truncate text-xs text-muted-foreground">{issue.culprit}</p>}
              </div>
              <span className="shrink-0 text-xs whitespace-nowrap text-muted-foreground tabular-nums">
                {`${issue.count}× · ${countOf(issue.user_count, "user")}`}
                {issue.last_seen ? ` · ${formatRelativeTime(sentryTime(issue.last_seen))}` : ""}
              </span>
            </li>
          );
        })}
      </ul>
    );
  };
  return (
    <div className="space-y-1.5 border-t pt-3">
      <h3 className="text-sm font-semibold">{T.SENTRY}</h3>
      {body()}
    </div>
  );
}

export function ErrorsCard({ section, sentry }: { section: Section<ErrorsAnswer>; sentry: Section<SentryAnswer> }) {
  return (
    <Card title={T.ERRORS} section={section}>
      {(errors) => {
        const counts = errors.counts_by_source ?? {};
        return (
          <div className="space-y-3">
            <Figures>
              <Figure label={T.DISTINCT_24H} value={errors.distinct_24h} />
              <Figure label="Server" value={counts.server ?? 0} />
              <Figure label="Web" value={counts.web ?? 0} />
              <Figure label="Desktop" value={counts[NATIVE_PLATFORM] ?? 0} />
            </Figures>
            {errors.recent?.length ? (
              <Table head={T.ERROR_HEAD} label={T.ERRORS}>
                {errors.recent.map((r) => (
                  <Fragment key={r.id}>
                    <ReportRows report={r} />
                  </Fragment>
                ))}
              </Table>
            ) : (
              <p className="text-sm text-muted-foreground">{T.NO_ERRORS}</p>
            )}
            <SentryList section={sentry} />
          </div>
        );
      }}
    </Card>
  );
}
