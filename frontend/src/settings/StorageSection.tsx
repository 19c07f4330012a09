import type { CalyraClient } from "../client/client";
import { LocalStorage } from "./LocalStorage";
import { Section } from "./parts";
import { ServerStorage } from "./ServerStorage";
import * as T from "./texts";

export function StorageSection({ client }: { client: CalyraClient }) {
  return (
    <Section title={T.STORAGE}>
      <ServerStorage client={client} />
      <LocalStorage client={client} />
    </Section>
  );
}
