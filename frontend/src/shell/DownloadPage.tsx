import { Link } from "react-router";
import { AuthCard } from "./auth/AuthCard";

/** Stands in for the download page until it is built. */
export function DownloadPage() {
  return (
    <AuthCard
      subtitle="Download Qirō."
      footer={
        <Link to="/" className="hover:underline">
          Open Qirō
        </Link>
      }
    >
      <p className="text-center text-sm text-muted-foreground">Downloads are not available here yet.</p>
    </AuthCard>
  );
}
