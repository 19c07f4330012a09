import { ShieldCheck } from "lucide-react";
import { useNavigate } from "react-router";
import type { CalyraClient } from "../client/client";
import { useAuth } from "../shell/auth/useAuth";
import { useServerAdmin } from "./adminCheck";
import * as T from "./texts";

const sectionTitleClass = "text-sm font-semibold";
const buttonClass =
  "inline-flex items-center gap-1.5 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

/** The settings' way into the console, for server administrators only. */
export function ServerAdminEntry({ client, onCloseSettings }: { client: CalyraClient; onCloseSettings: () => void }) {
  const { email } = useAuth();
  const navigate = useNavigate();
  if (useServerAdmin(client, email) !== true) return null;
  return (
    <section aria-labelledby="settings-server-admin" className="space-y-2 border-t pt-4">
      <h3 id="settings-server-admin" className={sectionTitleClass}>
        {T.SETTINGS_SECTION}
      </h3>
      <button
        type="button"
        className={buttonClass}
        onClick={() => {
          onCloseSettings();
          navigate("/admin");
        }}
      >
        <ShieldCheck aria-hidden className="size-4" />
        {T.SETTINGS_BUTTON}
      </button>
    </section>
  );
}
