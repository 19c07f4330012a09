// The client of the web edition, where the same interface runs in an
// ordinary browser. Until that edition is built it serves only the base
// defaults: every other operation rejects with "not implemented yet".

import { CalyraClient } from "./client";
import { webCapabilities, type Capabilities } from "./platform";

export class WebClient extends CalyraClient {
  readonly platform = "web";
  readonly capabilities: Capabilities = webCapabilities();
}
