import { Globe, Monitor, Smartphone } from "lucide-react";
import type { CalyraClient } from "../client/client";
import type { DeviceInfo } from "../client/types";
import { formatRelativeTime, platformIcon, platformLabel, versionMark } from "./logic";
import { ErrorLine, noteClass, Section, smallButtonClass } from "./parts";
import * as T from "./texts";
import { useLoadOnce } from "./useLoadOnce";

export const DEVICES_RETRY_MS = 1500;

/** `list_devices`, tried once more after a pause when the first call fails. */
async function loadDevices(client: CalyraClient): Promise<DeviceInfo[]> {
  try {
    return await client.listDevices();
  } catch {
    await new Promise((resolve) => setTimeout(resolve, DEVICES_RETRY_MS));
    return client.listDevices();
  }
}

const ICONS = { monitor: Monitor, phone: Smartphone, globe: Globe };

function DeviceRow({ device }: { device: DeviceInfo }) {
  const Icon = ICONS[platformIcon(device.platform)];
  const label = platformLabel(device.platform);
  const version = versionMark(device);
  return (
    <li className="flex items-center gap-3 py-1.5">
      <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{device.device_name || label}</p>
        <p className={noteClass}>
          {label} · {formatRelativeTime(device.last_seen_at)}
        </p>
      </div>
      <span
        className={`shrink-0 text-xs tabular-nums ${version.differs ? "font-medium text-amber-600 dark:text-amber-400" : "text-muted-foreground"}`}
        title={version.differs ? T.OTHER_BUILD : undefined}
      >
        {version.text}
      </span>
    </li>
  );
}

export function DevicesSection({ client }: { client: CalyraClient }) {
  const [devices, reload] = useLoadOnce(() => loadDevices(client));
  return (
    <Section title={T.DEVICES}>
      {devices.state === "loading" && <p className={noteClass}>{T.LOADING}</p>}
      {devices.state === "failed" && (
        <div className="flex items-center gap-3">
          <ErrorLine text={T.DEVICES_FAILED} />
          <button type="button" className={smallButtonClass} onClick={reload}>
            {T.TRY_AGAIN}
          </button>
        </div>
      )}
      {devices.state === "ready" &&
        (devices.value.length === 0 ? (
          <p className={noteClass}>{T.NO_DEVICES}</p>
        ) : (
          <ul className="divide-y">
            {devices.value.map((d) => (
              <DeviceRow key={d.device_id} device={d} />
            ))}
          </ul>
        ))}
    </Section>
  );
}
