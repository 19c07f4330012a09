// The questions and notices of the email module, and the start of a
// provider connection. Inside the desktop window the boxes are native
// message boxes; in a browser they are the browser's own.

import { alertBox, confirmBox } from "../services/dialogs";
import type { CalyraClient } from "../client/client";
import { errorText } from "../client/errorText";
import { detectRuntime } from "../client/platform";
import { TEXT } from "./texts";

export { alertBox, confirmBox };

/** Only web addresses are opened or navigated to, whatever the server answers. */
function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "https:" || protocol === "http:";
  } catch {
    return false;
  }
}

/**
 * Asks the server for the provider's consent page and opens it: in the
 * system browser from the desktop window, in this page in the web edition.
 * The connected account arrives later through sync; nothing waits for it.
 */
export async function startConnection(client: CalyraClient, provider: string): Promise<void> {
  try {
    const url = await client.startMailOAuth(provider);
    if (!isWebAddress(url)) throw new Error(`unexpected consent address ${JSON.stringify(url)}`);
    if (detectRuntime() === "web") window.location.assign(url);
    else await client.openPageUrl(url);
  } catch (error) {
    await alertBox(TEXT.connectFailed + errorText(error));
  }
}
