import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../api/launcher";
import type { GameInfo } from "../api/types";
import { useT } from "../i18n/useT";
import { formatGigabytes } from "../logic/formats";
import { initialInstallPath, volumeRoot, withoutTrailingSeparators } from "../logic/installPath";
import { Modal } from "./Modal";

interface Props {
  open: boolean;
  gameInfo: GameInfo;
  onClose: () => void;
  /** Starts the installation; settles when it has ended. */
  onConfirm: (installPath: string) => Promise<void>;
}

const MEBIBYTE = 1024 * 1024;

async function freeBytesOf(path: string): Promise<number> {
  const info = await api.getDiskFreeSpace(volumeRoot(path));
  return Number(info?.freeBytes) || 0;
}

/** Stores the folder as the default install folder; a failure only loses the default. */
async function rememberInstallFolder(folder: string): Promise<void> {
  try {
    const config = await api.getConfig();
    await api.setConfig({ ...config, defaultInstallPath: folder });
  } catch {
    // The installation goes on with the chosen folder either way.
  }
}

export function InstallDialog({ open, gameInfo, onClose, onConfirm }: Props) {
  const t = useT();
  const [installPath, setInstallPath] = useState("");
  const [freeBytes, setFreeBytes] = useState(0);
  const [confirming, setConfirming] = useState(false);
  // One folder picker at a time: the ref holds presses that come before the
  // button shows itself disabled.
  const picking = useRef(false);
  const [pickerOpen, setPickerOpen] = useState(false);

  useEffect(() => {
    if (!open) return;
    let current = true;
    (async () => {
      const [config, identity] = await Promise.all([
        api.getConfig().catch(() => null),
        api.getBuildIdentity().catch(() => null),
      ]);
      const stored = config?.defaultInstallPath ?? "";
      const mode = identity?.mode ?? "review";
      let drive: string;
      try {
        drive = await api.getOsDrive();
      } catch {
        if (!stored.trim()) return;
        drive = "";
      }
      const path = initialInstallPath(stored, drive, mode);
      if (!current) return;
      setInstallPath(path);
      const free = await freeBytesOf(path).catch(() => 0);
      if (current) setFreeBytes(free);
    })();
    return () => {
      current = false;
    };
  }, [open]);

  if (!open) return null;

  const browse = async () => {
    if (picking.current) return;
    picking.current = true;
    setPickerOpen(true);
    const chosen = await api.chooseInstallPath(installPath).catch(() => null);
    picking.current = false;
    setPickerOpen(false);
    if (!chosen) return;
    const folder = withoutTrailingSeparators(chosen);
    setInstallPath(folder);
    void rememberInstallFolder(folder);
    freeBytesOf(folder).then(setFreeBytes, () => {});
  };

  const confirm = async () => {
    setConfirming(true);
    const folder = installPath.trim();
    await rememberInstallFolder(folder);
    const installation = onConfirm(folder);
    onClose();
    await installation.catch(() => {});
    setConfirming(false);
  };

  const requiredBytes = (Number(gameInfo.uncompressedSizeMB) || 0) * MEBIBYTE;
  return (
    <Modal onClose={onClose} class="lk-vexa-install-dialog">
      <h2>{t("install.title")}</h2>
      <label class="lk-vexa-field-label" for="lk-install-path">
        {t("install.path")}
      </label>
      <div class="lk-vexa-install-path-row">
        <input
          id="lk-install-path"
          class="lk-vexa-modal-input"
          type="text"
          readOnly
          value={installPath}
          title={t("install.pathReadOnlyHint")}
        />
        <button type="button" class="menu-item lk-vexa-browse" disabled={pickerOpen} onClick={browse}>
          {t("install.browse")}
        </button>
      </div>
      <div class="lk-vexa-space-tiles">
        <div class="lk-vexa-space-tile">
          <span>{t("install.requiredSpace")}</span>
          <strong class="lk-vexa-required-space">{formatGigabytes(requiredBytes)}</strong>
        </div>
        <div class="lk-vexa-space-tile">
          <span>{t("install.freeSpace")}</span>
          <strong class="lk-vexa-free-space">{formatGigabytes(freeBytes)}</strong>
        </div>
      </div>
      <div class="lk-vexa-modal-actions">
        <button type="button" class="menu-item" onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" class="btn-login" disabled={confirming || !installPath.trim()} onClick={confirm}>
          {t("install.confirm")}
        </button>
      </div>
    </Modal>
  );
}
