import { ServerAdminEntry } from "../admin/ServerAdminEntry";
import type { CalyraClient } from "../client/client";
import { getClient } from "../client/getClient";
import { ModalFrame, ModalHeader } from "../services/dialogs";
import { TourSettings } from "../shell/tour";
import { AboutSection } from "./AboutSection";
import { AccountSection } from "./AccountSection";
import { AppearanceSection } from "./AppearanceSection";
import { DangerZone } from "./DangerZone";
import { DataSection } from "./DataSection";
import { DevicesSection } from "./DevicesSection";
import { StorageSection } from "./StorageSection";
import * as T from "./texts";
import { VaultsSection } from "./VaultsSection";

/**
 * The settings of the account and the device. Nothing is drawn while it is
 * closed, so every section loads afresh on opening and forgets on closing.
 */
export function SettingsDialog({ open, onClose, client = getClient() }: { open: boolean; onClose: () => void; client?: CalyraClient }) {
  if (!open) return null;
  return (
    <ModalFrame onClose={onClose} backdropClassName="items-center max-sm:p-2" className="flex max-h-full max-w-2xl flex-col">
      <ModalHeader title={T.SETTINGS} closeLabel={T.CLOSE} className="border-b px-5 py-3" />
      <div data-testid="settings-body" className="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4">
        <AccountSection />
        <AppearanceSection />
        <ServerAdminEntry client={client} onCloseSettings={onClose} />
        <DevicesSection client={client} />
        <StorageSection client={client} />
        <VaultsSection client={client} />
        <div className="border-t pt-4">
          <TourSettings onCloseSettings={onClose} />
        </div>
        <DataSection client={client} />
        <DangerZone client={client} />
        <AboutSection client={client} />
      </div>
    </ModalFrame>
  );
}
