import { useEffect, useState } from "preact/hooks";
import { api, events, openExternalQuietly } from "../api/launcher";
import type { LauncherUpdateCheckResult } from "../api/types";
import { DEFAULT_GAME } from "../games";
import { useT } from "../i18n/useT";
import { messageText } from "../logic/errors";
import { ErrorLine, Spinner } from "./Feedback";
import { LauncherShell } from "./LauncherShell";
import { TitleBar } from "./TitleBar";

interface Props {
  check: LauncherUpdateCheckResult;
  onContinue: () => void;
  onAbort: (text: string) => void;
}

/** Applies a launcher update; the program exits for the updater when it succeeds. */
export function UpdateScreen({ check, onContinue, onAbort }: Props) {
  const t = useT();
  const [phase, setPhase] = useState("checking");
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(
    () =>
      events.onLauncherUpdateProgress((progress) => {
        setPhase(String(progress?.phase ?? ""));
        setPercent(Math.round(Number(progress?.percentage) || 0));
      }),
    [],
  );

  useEffect(() => {
    if (check.networkError) setError(t("update.networkError"));
    else if (check.requiresCleanInstall) setError(t("update.cleanInstallRequired"));
    else if (!check.updateNeeded) onContinue();
    else
      api.applyLauncherUpdate(check).catch((failure: unknown) => {
        const text = messageText(failure, t("update.applyFailed"));
        setError(text);
        onAbort(text);
      });
  }, [check]);

  const showProgress = !error && check.updateNeeded && !check.requiresCleanInstall;
  const showExit = check.networkError || check.requiresCleanInstall || error !== null;
  return (
    <LauncherShell game={DEFAULT_GAME}>
      <TitleBar />
      <div class="lk-vexa-boot lk-vexa-update">
        <Spinner />
        <p class="lk-vexa-update-title">{t("update.title")}</p>
        <p class="lk-vexa-update-version">
          {t("update.versionInfo", { local: check.localVersion, remote: check.remoteVersion || "-" })}
        </p>
        {showProgress && (
          <p class="lk-vexa-update-progress">
            {phase}: {percent}%
          </p>
        )}
        <ErrorLine text={error} />
        {check.requiresCleanInstall && check.downloadUrl && (
          <button type="button" class="btn-login" onClick={() => openExternalQuietly(check.downloadUrl)}>
            {t("update.openDownloadPage")}
          </button>
        )}
        {showExit && (
          <div class="lk-vexa-update-actions">
            {check.requiresCleanInstall && (
              <button type="button" class="menu-item" onClick={onContinue}>
                {t("update.later")}
              </button>
            )}
            <button type="button" class="menu-item" onClick={() => api.windowControl("close").catch(() => {})}>
              {t("common.exit")}
            </button>
          </div>
        )}
      </div>
    </LauncherShell>
  );
}
