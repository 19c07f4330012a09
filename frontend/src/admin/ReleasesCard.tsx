import { ExternalLink as ExternalIcon } from "lucide-react";
import { ExternalLink } from "../client/links";
import { formatBytes } from "../services/formatBytes";
import { artifactLabel, datePart, releasePlatform, releaseStatusTone, signingChip, webAddress } from "./logic";
import { Card, cellClass, Chip, DASH, Table } from "./parts";
import type { Release } from "./records";
import * as T from "./texts";
import type { Section } from "./useAdminConsole";

function Artifact({ release }: { release: Release }) {
  const url = webAddress(release.url);
  const size = typeof release.size_bytes === "number" ? formatBytes(release.size_bytes) : null;
  return (
    <>
      {url ? (
        <ExternalLink href={url} className="inline-flex max-w-64 items-center gap-1 text-primary hover:underline">
          <span className="truncate">{artifactLabel({ ...release, url })}</span>
          <ExternalIcon aria-hidden className="size-3.5 shrink-0" />
        </ExternalLink>
      ) : (
        DASH
      )}
      {size && <span className="ml-2 text-xs text-muted-foreground tabular-nums">{size}</span>}
    </>
  );
}

function ReleaseRow({ release }: { release: Release }) {
  const signing = signingChip(release.signing);
  return (
    <tr>
      <td className={cellClass}>
        <span className="mr-2 font-medium">{releasePlatform(release.platform)}</span>
        <Chip>{release.channel}</Chip>
      </td>
      <td className={`${cellClass} whitespace-nowrap`}>
        <span className="mr-2 tabular-nums">{release.version || DASH}</span>
        {release.status && <Chip tone={releaseStatusTone(release.status)}>{release.status}</Chip>}
      </td>
      <td className={`${cellClass} whitespace-nowrap tabular-nums`} title={release.pub_date || undefined}>
        {release.pub_date ? datePart(release.pub_date) : DASH}
      </td>
      <td className={cellClass}>{signing ? <Chip tone={signing.tone}>{signing.text}</Chip> : DASH}</td>
      <td className={cellClass}>
        <Artifact release={release} />
      </td>
    </tr>
  );
}

export function ReleasesCard({ section }: { section: Section<Release[]> }) {
  if (section.unavailable) return null;
  return (
    <Card title={T.RELEASES} section={section}>
      {(releases) => (
        <Table head={T.RELEASE_HEAD} label={T.RELEASES}>
          {releases.map((r, i) => (
            <ReleaseRow key={`${r.platform}/${r.channel}/${i}`} release={r} />
          ))}
        </Table>
      )}
    </Card>
  );
}
