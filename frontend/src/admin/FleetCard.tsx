import { Globe, Monitor, Smartphone } from "lucide-react";
import { formatRelativeTime, platformIcon, platformLabel, versionMark } from "../services/devices";
import { datePart, longGone } from "./logic";
import { Card, cellClass, Table, TONE_TEXT } from "./parts";
import type { AdminDevice } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

const ICONS = { monitor: Monitor, phone: Smartphone, globe: Globe };

function DeviceRow({ device, now }: { device: AdminDevice; now: number }) {
  const Icon = ICONS[platformIcon(device.platform)];
  const label = platformLabel(device.platform);
  const version = versionMark(device);
  return (
    <tr data-gone={longGone(device.last_seen_at, now) || undefined} className="data-gone:opacity-50">
      <td className={cellClass} title={device.device_id}>
        {device.device_name || label}
      </td>
      <td className={`${cellClass} whitespace-nowrap`}>{device.email}</td>
      <td className={`${cellClass} whitespace-nowrap`}>
        <span className="inline-flex items-center gap-1.5">
          <Icon aria-hidden className="size-3.5 text-muted-foreground" />
          {label}
        </span>
      </td>
      <td
        className={`${cellClass} whitespace-nowrap tabular-nums ${version.differs ? `font-medium ${TONE_TEXT.amber}` : ""}`}
        title={version.differs ? T.OTHER_BUILD : undefined}
      >
        {version.text}
      </td>
      <td className={`${cellClass} whitespace-nowrap tabular-nums`}>{datePart(device.first_seen_at)}</td>
      <td className={`${cellClass} whitespace-nowrap`}>{formatRelativeTime(device.last_seen_at)}</td>
    </tr>
  );
}

export function FleetCard({ section }: { section: Section<AdminDevice[]> }) {
  const now = Date.now();
  return (
    <Card title={T.FLEET} section={section}>
      {(devices) =>
        devices.length === 0 ? (
          <p className="text-sm text-muted-foreground">{T.NO_FLEET}</p>
        ) : (
          <Table head={T.FLEET_HEAD} label={T.FLEET}>
            {devices.map((d) => (
              <DeviceRow key={`${d.user_id}/${d.device_id}`} device={d} now={now} />
            ))}
          </Table>
        )
      }
    </Card>
  );
}
