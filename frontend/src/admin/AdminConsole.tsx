import { ArrowLeft, RefreshCw, ShieldCheck } from "lucide-react";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import type { CalyraClient } from "../client/client";
import { ErrorsCard } from "./ErrorsCard";
import { FeaturesCard } from "./FeaturesCard";
import { FleetCard } from "./FleetCard";
import { updatedText } from "./logic";
import { MailQueueCard } from "./MailQueueCard";
import { ActivityCard, ServerCard } from "./OverviewCards";
import { ReleasesCard } from "./ReleasesCard";
import * as T from "./texts";
import { useAdminConsole } from "./useAdminConsole";
import { UsersCard } from "./UsersCard";

export const UPDATED_TICK_MS = 5_000;

/** "updated …s ago", refreshed every few seconds; nothing before the first cycle ends. */
function Updated({ at }: { at: number | null }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), UPDATED_TICK_MS);
    return () => clearInterval(timer);
  }, [at]);
  if (at === null) return null;
  return <p className="text-xs text-muted-foreground">{updatedText(now - at)}</p>;
}

const headerButton =
  "inline-flex items-center gap-1.5 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** The server's state for an administrator, refreshed every minute. */
export function AdminConsole({ client }: { client: CalyraClient }) {
  const navigate = useNavigate();
  const { sections, updatedAt, refresh, replaceFlag } = useAdminConsole(client);
  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto w-full max-w-6xl space-y-4 p-4">
        <header className="flex items-center gap-3">
          <button type="button" className={headerButton} aria-label={T.BACK} onClick={() => navigate(-1)}>
            <ArrowLeft aria-hidden className="size-4" />
            <span className="max-sm:sr-only">{T.BACK}</span>
          </button>
          <div className="min-w-0 flex-1">
            <h1 className="flex items-center gap-2 text-xl font-semibold">
              <ShieldCheck aria-hidden className="size-5 text-primary" />
              {T.TITLE}
            </h1>
            <Updated at={updatedAt} />
          </div>
          <button type="button" className={headerButton} onClick={refresh}>
            <RefreshCw aria-hidden className="size-4" />
            {T.REFRESH}
          </button>
        </header>
        <ServerCard section={sections.overview} />
        <ReleasesCard section={sections.releases} />
        <ErrorsCard section={sections.errors} sentry={sections.sentry} />
        <ActivityCard section={sections.overview} />
        <UsersCard section={sections.users} />
        <FeaturesCard section={sections.flags} users={sections.users.data ?? []} client={client} onChanged={replaceFlag} />
        <FleetCard section={sections.devices} />
        <MailQueueCard section={sections.mailQueue} />
      </div>
    </div>
  );
}
