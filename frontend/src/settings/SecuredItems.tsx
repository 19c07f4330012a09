import { useState } from "react";
import type { VaultDto } from "../client/types";
import { APP_LABELS, type SecurableContainer } from "./logic";
import { fieldClass, noteClass, smallButtonClass } from "./parts";
import * as T from "./texts";

/**
 * What a vault holds: a count while locked; while unlocked its securable
 * members with "Remove", and the choice of a container no vault holds yet.
 */
export function SecuredItems({
  vault,
  memberUuids,
  containers,
  offered,
  onSecure,
  onRemove,
}: {
  vault: VaultDto;
  memberUuids: ReadonlySet<string>;
  /** Every securable container. */
  containers: readonly SecurableContainer[];
  /** The containers in no vault. */
  offered: readonly SecurableContainer[];
  onSecure: (container: SecurableContainer) => void;
  onRemove: (container: SecurableContainer) => void;
}) {
  const [chosen, setChosen] = useState("");
  const choice = offered.find((c) => c.uuid === chosen);
  const heading = <p className="text-xs font-medium uppercase tracking-wide text-muted-foreground">{T.SECURED_ITEMS}</p>;
  if (vault.locked) {
    return (
      <div className="space-y-1">
        {heading}
        <p className={noteClass}>{T.lockedMembers(memberUuids.size)}</p>
      </div>
    );
  }
  const members = containers.filter((c) => memberUuids.has(c.uuid));
  return (
    <div className="space-y-1.5">
      {heading}
      {members.length === 0 ? (
        <p className={noteClass}>{T.NOTHING_SECURED}</p>
      ) : (
        <ul className="space-y-1">
          {members.map((c) => (
            <li key={c.uuid} className="flex items-center gap-2 text-sm">
              <span className="shrink-0 rounded bg-muted px-1.5 py-0.5 text-xs">{APP_LABELS[c.app]}</span>
              <span className="min-w-0 flex-1 truncate">{c.label}</span>
              <button type="button" className={smallButtonClass} onClick={() => onRemove(c)}>
                {T.REMOVE}
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <select
          aria-label={T.CONTAINER_FIELD}
          value={choice ? chosen : ""}
          onChange={(e) => setChosen(e.target.value)}
          className={`${fieldClass} min-w-0 flex-1`}
        >
          <option value="">{T.ADD_ITEM}</option>
          {offered.map((c) => (
            <option key={c.uuid} value={c.uuid}>
              {`${APP_LABELS[c.app]}: ${c.label}`}
            </option>
          ))}
        </select>
        <button
          type="button"
          disabled={!choice}
          className={smallButtonClass}
          onClick={() => {
            if (!choice) return;
            setChosen("");
            onSecure(choice);
          }}
        >
          {T.SECURE}
        </button>
      </div>
    </div>
  );
}
