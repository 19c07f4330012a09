import { Link } from "react-router";
import type { CalyraClient } from "../client/client";
import { getClient } from "../client/getClient";
import { Loading, primaryButtonClass } from "../shell/auth/AuthCard";
import { useAuth } from "../shell/auth/useAuth";
import { useServerAdmin } from "./adminCheck";
import { AdminConsole } from "./AdminConsole";
import * as T from "./texts";

function Refusal() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 p-4 text-center">
      <p className="text-sm">{T.REFUSED}</p>
      <Link to="/todo" className={primaryButtonClass}>
        {T.BACK_TO_APP}
      </Link>
    </div>
  );
}

/** "/admin": the console for a server administrator, a refusal for anyone else. */
export function AdminRoute({ client = getClient() }: { client?: CalyraClient }) {
  const { email } = useAuth();
  const admin = useServerAdmin(client, email);
  if (admin === null) return <Loading />;
  return admin ? <AdminConsole client={client} /> : <Refusal />;
}
