import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useRef } from "react";
import type { CalyraClient } from "../client/client";
import { getClient } from "../client/getClient";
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
  const pressedBackdrop = useRef(false);
  if (!open) return null;
  return (
    <Dialog.Root open onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4 max-sm:p-2"
          onPointerDown={(e) => {
            pressedBackdrop.current = e.target === e.currentTarget;
          }}
          onClick={(e) => {
            if (pressedBackdrop.current && e.target === e.currentTarget) onClose();
            pressedBackdrop.current = false;
          }}
        >
          <Dialog.Content
            aria-describedby={undefined}
            className="flex max-h-full w-full max-w-2xl flex-col rounded-xl border bg-popover text-popover-foreground shadow-lg outline-none"
            // the backdrop's own handlers decide, and the dialogs opened from here sit outside it
            onPointerDownOutside={(e) => e.preventDefault()}
            onInteractOutside={(e) => e.preventDefault()}
          >
            <div className="flex items-center justify-between border-b px-5 py-3">
              <Dialog.Title className="text-lg font-semibold">{T.SETTINGS}</Dialog.Title>
              <Dialog.Close
                aria-label={T.CLOSE}
                title={T.CLOSE}
                className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
              >
                <X aria-hidden className="size-4" />
              </Dialog.Close>
            </div>
            <div data-testid="settings-body" className="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4">
              <AccountSection />
              <AppearanceSection />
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
          </Dialog.Content>
        </Dialog.Overlay>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
