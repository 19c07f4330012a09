import { Flag } from "lucide-react";
import { useState } from "react";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { flagReach } from "./logic";
import { Card } from "./parts";
import { recordOf, type AdminUser, type FeatureFlag } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

const boxClass = "size-4 accent-primary disabled:opacity-50";

function FlagCard({
  flag,
  users,
  client,
  onChanged,
}: {
  flag: FeatureFlag;
  users: AdminUser[];
  client: CalyraClient;
  onChanged: (flag: FeatureFlag) => void;
}) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const change = async (call: () => Promise<unknown>) => {
    setBusy(true);
    setFailure(null);
    try {
      onChanged(recordOf<FeatureFlag>(await call()));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setBusy(false);
    }
  };
  const forAll = flag.enabled_for_all;
  const listed = new Set(flag.user_ids ?? []);
  return (
    <div role="group" aria-label={flag.flag} className="space-y-2 rounded-lg border p-3">
      <p className="flex items-center gap-1.5 font-mono text-sm font-semibold">
        <Flag aria-hidden className="size-3.5 text-muted-foreground" />
        {flag.flag}
      </p>
      {flag.description && <p className="text-sm text-muted-foreground">{flag.description}</p>}
      <label className="flex items-center gap-2 text-sm font-medium">
        <input
          type="checkbox"
          className={boxClass}
          checked={forAll}
          disabled={busy}
          onChange={(e) => void change(() => client.adminSetFlagGlobal(flag.flag, e.target.checked))}
        />
        {T.FOR_EVERYONE}
      </label>
      <p className="text-xs text-muted-foreground">{flagReach({ enabled_for_all: forAll, user_ids: flag.user_ids ?? [] })}</p>
      {users.length > 0 && (
        <div className="flex flex-wrap gap-x-4 gap-y-1">
          {users.map((u) => (
            <label key={u.id} title={u.id} className="flex min-w-0 items-center gap-2 text-sm">
              <input
                type="checkbox"
                className={boxClass}
                checked={forAll || listed.has(u.id)}
                disabled={forAll || busy}
                onChange={(e) => void change(() => client.adminSetFlagUser(flag.flag, u.id, e.target.checked))}
              />
              <span className="truncate">{u.email}</span>
            </label>
          ))}
        </div>
      )}
      {failure && (
        <p role="alert" className="text-sm break-words text-destructive">
          {failure}
        </p>
      )}
    </div>
  );
}

export function FeaturesCard({
  section,
  users,
  client,
  onChanged,
}: {
  section: Section<FeatureFlag[]>;
  users: AdminUser[];
  client: CalyraClient;
  onChanged: (flag: FeatureFlag) => void;
}) {
  return (
    <Card title={T.FEATURES} section={section}>
      {(flags) =>
        flags.length === 0 ? (
          <p className="text-sm text-muted-foreground">{T.NO_FLAGS}</p>
        ) : (
          <div className="space-y-3">
            {flags.map((f) => (
              <FlagCard key={f.flag} flag={f} users={users} client={client} onChanged={onChanged} />
            ))}
          </div>
        )
      }
    </Card>
  );
}
