import { ArrowRight, Puzzle, Store as StoreIcon } from "lucide-react";
import { useMemo } from "react";
import { Link, Navigate } from "react-router";
import { APP_STORE_LISTING, EXTENSION_STORE_LISTING, MS_STORE_LISTING, PLAY_STORE_LISTING } from "../client/config";
import { getClient } from "../client/getClient";
import { browserWords, guessPlatform, sectionOrder, statusLine, versionSuffix, type DownloadLinks, type SectionId } from "./links";
import { DirectDownload, DownloadCard, StoreBadge, StoreLink } from "./parts";
import * as T from "./texts";
import { useReleaseFeed } from "./useReleaseFeed";

const code = "rounded bg-muted px-1 py-0.5 font-mono text-[0.95em]";

function WindowsCard({ links }: { links: DownloadLinks }) {
  return (
    <DownloadCard title={T.desktopTitle("Windows")} note={T.WINDOWS_NOTE}>
      {links.windowsInstaller && (
        <DirectDownload href={links.windowsInstaller} store="windows_installer">
          {T.WINDOWS_BUTTON + versionSuffix(links.version)}
        </DirectDownload>
      )}
      <StoreBadge
        href={MS_STORE_LISTING}
        store="ms_store"
        alt={T.MS_STORE_ALT}
        light="/badges/microsoft-store-on-light.svg"
        dark="/badges/microsoft-store-on-dark.svg"
      />
    </DownloadCard>
  );
}

function MacCard({ diskImage, version }: { diskImage: string; version: string | null }) {
  return (
    <DownloadCard
      title={T.desktopTitle("macOS")}
      subtitle={T.MAC_SUBTITLE}
      note={
        <>
          Open the disk image and drag Qirō to <strong>Applications</strong>, then launch it. It keeps itself up to date
          automatically.
        </>
      }
    >
      <DirectDownload href={diskImage} store="macos_dmg">
        {T.MAC_BUTTON + versionSuffix(version)}
      </DirectDownload>
    </DownloadCard>
  );
}

function MobileCard() {
  return (
    <DownloadCard title={T.MOBILE_TITLE} lead={T.MOBILE_LEAD} note={T.MOBILE_NOTE}>
      <StoreBadge
        href={APP_STORE_LISTING}
        store="app_store"
        alt={T.APP_STORE_ALT}
        light="/badges/app-store-on-light.svg"
        dark="/badges/app-store-on-dark.svg"
      />
      <StoreBadge href={PLAY_STORE_LISTING} store="play" alt={T.PLAY_ALT} light="/badges/google-play.png" tall />
    </DownloadCard>
  );
}

function ExtensionCard({ zip }: { zip: string | null }) {
  return (
    <DownloadCard
      title={T.EXTENSION_TITLE}
      icon={<Puzzle aria-hidden className="size-5 text-muted-foreground" />}
      lead={T.EXTENSION_LEAD}
      note={
        <>
          The Web Store version keeps itself up to date and talks to <code className={code}>{T.EXTENSION_SERVER}</code>.
          Running your own server? Take the zip instead: unzip it, open <code className={code}>chrome://extensions</code>,
          turn on <strong>Developer mode</strong>, click <strong>Load unpacked</strong>, then set your{" "}
          <strong>Server URL</strong> in the extension&apos;s Options.
        </>
      }
    >
      <StoreLink
        href={EXTENSION_STORE_LISTING}
        store="chrome_web_store"
        className="inline-flex items-center gap-2 rounded-md bg-primary px-4 py-2 text-sm font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring"
      >
        <StoreIcon aria-hidden className="size-4" />
        {T.WEB_STORE_BUTTON}
      </StoreLink>
      {zip && (
        <DirectDownload href={zip} store="extension_zip" primary={false}>
          {T.ZIP_BUTTON}
        </DirectDownload>
      )}
    </DownloadCard>
  );
}

function Downloads() {
  const feed = useReleaseFeed();
  const { links } = feed;
  const order = useMemo(() => sectionOrder(guessPlatform(browserWords()), links.macDiskImage !== null), [links.macDiskImage]);
  const status = statusLine(feed.state, links);
  const card = (id: SectionId) => {
    if (id === "windows") return <WindowsCard key={id} links={links} />;
    if (id === "macos") return links.macDiskImage && <MacCard key={id} diskImage={links.macDiskImage} version={links.version} />;
    return <MobileCard key={id} />;
  };
  return (
    <main className="h-full overflow-y-auto">
      <div className="mx-auto w-full max-w-2xl space-y-5 px-4 py-10">
        <header className="space-y-2 text-center">
          <h1 className="text-3xl font-semibold">{T.HEADING}</h1>
          <p className="text-muted-foreground">{T.TAGLINE}</p>
        </header>
        {order.map(card)}
        <ExtensionCard zip={links.extensionZip} />
        {status && (
          <p role="status" className="text-center text-sm text-muted-foreground">
            {status}
          </p>
        )}
        <p className="text-center">
          <Link to="/" className="inline-flex items-center gap-1.5 text-sm font-medium hover:underline">
            {T.OPEN_WEB_APP}
            <ArrowRight aria-hidden className="size-4" />
          </Link>
        </p>
      </div>
    </main>
  );
}

/** "/download": every way to get the program, where the client promotes them. */
export function DownloadPage() {
  if (!getClient().capabilities.downloadPromos) return <Navigate to="/" replace />;
  return <Downloads />;
}
