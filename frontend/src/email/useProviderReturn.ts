import { useEffect, useRef } from "react";
import { useSearchParams } from "react-router";
import type { CalyraClient } from "../client/client";
import { bannerFor, type Banner } from "./mailbox";

const CONNECTED = "connected";
const MAIL_ERROR = "mail_error";

/**
 * Reads the return from a provider's consent page out of the route's query
 * (`connected` or `mail_error`), shows its banner, fetches the new mailbox
 * after a connection, and removes both parameters without a new history
 * entry. Only the active pane reads them, so a split shows one banner.
 */
export function useProviderReturn(client: CalyraClient, active: boolean, showBanner: (banner: Banner) => void): void {
  const [params, setParams] = useSearchParams();
  const handled = useRef<string | null>(null);
  const query = params.toString();
  useEffect(() => {
    if (!active) return;
    const result = bannerFor(params.get(CONNECTED), params.get(MAIL_ERROR));
    if (!result) {
      handled.current = null;
      return;
    }
    // a development remount runs this twice for the same query
    if (handled.current === query) return;
    handled.current = query;
    showBanner({ kind: result.kind, text: result.text });
    if (result.sync) client.syncNow().catch(() => {});
    const rest = new URLSearchParams(params);
    rest.delete(CONNECTED);
    rest.delete(MAIL_ERROR);
    setParams(rest, { replace: true });
  }, [active, client, params, query, setParams, showBanner]);
}
