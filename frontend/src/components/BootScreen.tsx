import { DEFAULT_GAME } from "../games";
import { ErrorLine, Spinner } from "./Feedback";
import { LauncherShell } from "./LauncherShell";
import { TitleBar } from "./TitleBar";

export function BootScreen({ bootError }: { bootError: string | null }) {
  return (
    <LauncherShell game={DEFAULT_GAME}>
      <TitleBar />
      <div class="lk-vexa-boot">
        <Spinner />
        <p class="lk-vexa-boot-text">Loading launcher...</p>
        <ErrorLine text={bootError} />
      </div>
    </LauncherShell>
  );
}
