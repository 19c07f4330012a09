import { useAuth } from "../shell/auth/useAuth";
import { Section, smallButtonClass } from "./parts";
import * as T from "./texts";

export function AccountSection() {
  const { email, signOut } = useAuth();
  const shown = email || T.SIGNED_IN;
  return (
    <Section title={T.ACCOUNT}>
      <div className="flex items-center justify-between gap-3">
        <p className="min-w-0 truncate text-sm" title={shown}>
          {shown}
        </p>
        <button type="button" className={smallButtonClass} onClick={() => void signOut()}>
          {T.SIGN_OUT}
        </button>
      </div>
    </Section>
  );
}
