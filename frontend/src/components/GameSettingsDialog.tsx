import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../api/launcher";
import type { GameState } from "../api/types";
import { SHOWN_LANGUAGE } from "../i18n/i18n";
import type { TranslationKey } from "../i18n/i18n";
import { useT } from "../i18n/useT";
import { messageText } from "../logic/errors";
import { ConfirmDialog } from "./ConfirmDialog";
import { ErrorLine } from "./Feedback";
import { Modal } from "./Modal";

interface Props {
  open: boolean;
  gameTitle: string;
  gameState: GameState;
  busy?: boolean;
  onClose: () => void;
  onVerify: () => void;
  onUninstalled: () => void;
}

export function GameSettingsDialog({
  open,
  gameTitle,
  gameState,
  busy = false,
  onClose,
  onVerify,
  onUninstalled,
}: Props) {
  const t = useT();
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  // The confirmation reads the state at the moment of the click, not of the opening.
  const latestState = useRef(gameState);
  latestState.current = gameState;

  useEffect(() => {
    if (!open) return;
    setError(null);
    setConfirmOpen(false);
  }, [open]);

  if (!open) return null;

  const guardRefusal = (): TranslationKey | null => {
    if (gameState === "notInstalled") return "settings.gameNotInstalled";
    if (gameState === "running") return "settings.gameRunningBlocked";
    return null;
  };
  const guarded = (action: () => void) => () => {
    const refusal = guardRefusal();
    if (refusal) setError(t(refusal));
    else action();
  };

  const runWorking = async (work: () => Promise<void>, failedKey: TranslationKey) => {
    setWorking(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(messageText(failure, t(failedKey)));
    } finally {
      setWorking(false);
    }
  };

  const verify = () => {
    onClose();
    onVerify();
  };
  const openFolder = () => runWorking(async () => void (await api.openGameFolder()), "settings.openGameFolderFailed");
  const uninstall = async () => {
    if (latestState.current === "running") {
      setConfirmOpen(false);
      setError(t("settings.gameRunningBlocked"));
      return;
    }
    await runWorking(async () => {
      try {
        await api.uninstallGame();
      } finally {
        setConfirmOpen(false);
      }
      onUninstalled();
      onClose();
    }, "settings.uninstallGameFailed");
  };
  const save = () =>
    runWorking(async () => {
      await api.setGameLanguage(SHOWN_LANGUAGE);
      onClose();
    }, "settings.saveFailed");

  const disabled = busy || working;
  return (
    <Modal onClose={onClose} class="lk-vexa-game-settings">
      <h2>{t("settings.gameTitle")}</h2>
      <p class="lk-vexa-game-settings-title">{gameTitle}</p>
      <button type="button" class="menu-item lk-vexa-wide-button" disabled={disabled} onClick={guarded(verify)}>
        {t("home.verify")}
      </button>
      <button type="button" class="menu-item lk-vexa-wide-button" disabled={disabled} onClick={guarded(openFolder)}>
        {t("settings.openGameFolder")}
      </button>
      <button
        type="button"
        class="menu-item lk-vexa-wide-button lk-vexa-red-text"
        disabled={disabled}
        onClick={guarded(() => setConfirmOpen(true))}
      >
        {t("settings.uninstallGame")}
      </button>
      <ErrorLine text={error} small />
      <div class="lk-vexa-modal-actions">
        <button type="button" class="menu-item" onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" class="btn-login" disabled={working} onClick={save}>
          {t("settings.save")}
        </button>
      </div>
      <ConfirmDialog
        open={confirmOpen}
        title={t("settings.uninstallGame")}
        message={t("settings.uninstallGameConfirm")}
        confirmLabel={t("settings.uninstallGame")}
        danger
        busy={working}
        onConfirm={uninstall}
        onCancel={() => setConfirmOpen(false)}
      />
    </Modal>
  );
}
