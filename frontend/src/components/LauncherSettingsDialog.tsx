import { useEffect, useState } from "preact/hooks";
import { api } from "../api/launcher";
import type { AuthMode, LauncherConfig } from "../api/types";
import { SHOWN_LANGUAGE, setLanguage } from "../i18n/i18n";
import { useT } from "../i18n/useT";
import { messageText } from "../logic/errors";
import { ErrorLine } from "./Feedback";
import { Modal } from "./Modal";

interface Props {
  open: boolean;
  onClose: () => void;
}

export function LauncherSettingsDialog({ open, onClose }: Props) {
  const t = useT();
  const [config, setConfig] = useState<LauncherConfig | null>(null);
  const [launcherVersion, setLauncherVersion] = useState("-");
  const [authMode, setAuthMode] = useState<AuthMode>("native");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setError(null);
    api.getConfig().then(setConfig, () => {});
    api.getLauncherVersion().then(setLauncherVersion, () => {});
    api.getBuildIdentity().then(
      (identity) => setAuthMode(identity.authMode),
      () => {},
    );
  }, [open]);

  if (!open || !config) return null;

  const change = (field: "autoLogin" | "minimizeToTray") => (event: Event) =>
    setConfig({ ...config, [field]: (event.currentTarget as HTMLInputElement).checked });

  const openFolder = () =>
    api
      .openLauncherFolder()
      .catch((failure: unknown) => setError(messageText(failure, t("settings.openLauncherFolderFailed"))));

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await api.setConfig({ ...config, language: SHOWN_LANGUAGE });
      setLanguage(SHOWN_LANGUAGE);
      onClose();
    } catch (failure) {
      setError(messageText(failure, t("settings.saveFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal onClose={onClose} class="lk-vexa-launcher-settings">
      <h2>{t("settings.launcherTitle")}</h2>
      <button type="button" class="menu-item lk-vexa-wide-button" onClick={openFolder}>
        {t("settings.openLauncherFolder")}
      </button>
      {authMode === "native" && (
        <label class="lk-vexa-check">
          <input type="checkbox" name="autoLogin" checked={config.autoLogin} onChange={change("autoLogin")} />
          <span>{t("settings.autoLogin")}</span>
        </label>
      )}
      <label class="lk-vexa-check">
        <input
          type="checkbox"
          name="minimizeToTray"
          checked={config.minimizeToTray}
          onChange={change("minimizeToTray")}
        />
        <span>{t("settings.minimizeToTray")}</span>
      </label>
      <ErrorLine text={error} small />
      <p class="lk-vexa-launcher-version">{t("settings.launcherVersion", { version: launcherVersion })}</p>
      <div class="lk-vexa-modal-actions">
        <button type="button" class="menu-item" disabled={saving} onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" class="btn-login" disabled={saving} onClick={save}>
          {t("settings.save")}
        </button>
      </div>
    </Modal>
  );
}
