import { useEffect, useState } from "react";
import { useLocation } from "react-router";
import { PRIVACY_URL } from "../client/config";
import { ExternalLink } from "../client/links";
import { chooseConsent, consentCookie, isAnalyticsActive, track } from "./analytics";

/** Sends "page_view" on every route change while analytics is active. */
export function PageViews() {
  const { pathname } = useLocation();
  useEffect(() => {
    if (!isAnalyticsActive()) return;
    const path = pathname || "/";
    track("page_view", { page_path: path, page_location: `${location.origin}/#${path}`, page_title: document.title });
  }, [pathname]);
  return null;
}

/** The cookie-preferences banner, shown while analytics is active and no choice is stored. */
export function ConsentBanner() {
  const [open, setOpen] = useState(() => isAnalyticsActive() && consentCookie() === null);
  if (!open) return null;
  const choose = (value: "granted" | "denied") => {
    chooseConsent(value);
    setOpen(false);
  };
  return (
    <div
      role="dialog"
      aria-label="Cookie preferences"
      className="fixed inset-x-0 bottom-0 z-50 flex flex-wrap items-center gap-3 border-t bg-card p-4 text-sm text-card-foreground"
    >
      <p className="flex-1">
        We use Google Analytics to see which pages people find useful, and Google’s ad tools to measure and personalize
        the ads we run for Qirō. None of it runs unless you accept.{" "}
        <ExternalLink href={PRIVACY_URL} className="underline">
          Privacy policy
        </ExternalLink>
        .
      </p>
      <button type="button" className="rounded-md border px-3 py-1.5" onClick={() => choose("denied")}>
        Decline
      </button>
      <button type="button" className="rounded-md bg-primary px-3 py-1.5 text-primary-foreground" onClick={() => choose("granted")}>
        Accept
      </button>
    </div>
  );
}
