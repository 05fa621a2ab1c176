import type { GameInfo, GameState, OperationProgress } from "../api/types";
import { useT } from "../i18n/useT";
import { formatBytes, formatEta } from "../logic/formats";
import {
  currentFileOf,
  isOperationActive,
  panelControls,
  primaryLabelKey,
  progressPercent,
  statusTitleKey,
} from "../logic/gameStatus";

interface Props {
  gameInfo: GameInfo;
  gameState: GameState;
  progress: OperationProgress | null;
  busy: boolean;
  logoUrl: string;
  onPrimaryAction: () => void;
  onVerify: () => void;
  onOpenSettings: () => void;
  onCancel: () => void;
}

function GearIcon() {
  return (
    <svg
      viewBox="0 0 24 24"
      width="18"
      height="18"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
    >
      <circle cx="12" cy="12" r="3.2" />
      <path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1" />
    </svg>
  );
}

export function GameStatusPanel(props: Props) {
  const t = useT();
  const { gameInfo, gameState, progress, busy } = props;
  const active = isOperationActive(progress);
  const percent = progressPercent(progress);
  const currentFile = currentFileOf(progress);
  const controls = panelControls(gameState, progress, busy);
  const speed = active && progress ? Number(progress.speedBps) : 0;
  const eta = active && progress ? Number(progress.etaSeconds) : 0;

  return (
    <div class="game-status">
      <div class="launch-game-parent">
        <div class="lk-vexa-status-game-logo">
          <img src={props.logoUrl} alt={gameInfo.gameTitle} draggable={false} />
        </div>
        <div class="lk-vexa-secondary-actions">
          <button
            type="button"
            class="lk-vexa-secondary-action"
            disabled={controls.verifyDisabled}
            onClick={props.onVerify}
          >
            {t("home.verify")}
          </button>
          <button
            type="button"
            class="lk-vexa-secondary-action lk-vexa-game-settings-action"
            aria-label={t("home.settings")}
            title={t("home.settings")}
            disabled={controls.settingsDisabled}
            onClick={props.onOpenSettings}
          >
            <GearIcon />
          </button>
        </div>
        <button
          type="button"
          class="btn-launch-game"
          disabled={controls.primaryDisabled}
          onClick={props.onPrimaryAction}
        >
          <span class="launch-game">{t(primaryLabelKey(gameState))}</span>
        </button>
        {controls.readyView ? (
          <div class="lk-vexa-compact-status lk-vexa-compact-status-ready">
            <p class="lk-vexa-ready-message">{t("status.upToDate")}</p>
          </div>
        ) : (
          <div class="lk-vexa-compact-status">
            <div class="lk-vexa-compact-status-header">
              <span class="lk-vexa-compact-status-title">{t(statusTitleKey(gameState, progress))}</span>
              {active && <span class="lk-vexa-compact-status-percent">{percent}%</span>}
            </div>
            {active && (
              <div
                class="lk-vexa-compact-progress outer-progress"
                role="progressbar"
                aria-valuenow={percent}
                aria-valuemin={0}
                aria-valuemax={100}
              >
                <div class="inner-progress" style={{ width: `${percent}%` }} />
              </div>
            )}
            {currentFile && (
              <p class="lk-vexa-compact-progress-detail" title={currentFile}>
                {currentFile}
              </p>
            )}
            {active && (
              <div class="lk-vexa-compact-download-info">
                {speed > 0 && (
                  <span class="lk-vexa-compact-download-row lk-vexa-speed">
                    {t("download.speed")}: {formatBytes(speed)}/s
                  </span>
                )}
                {eta > 0 && (
                  <span class="lk-vexa-compact-download-row lk-vexa-eta">
                    {t("download.remaining")}: {formatEta(eta)}
                  </span>
                )}
                <button type="button" class="menu-item lk-vexa-cancel-action" onClick={props.onCancel}>
                  {t("download.cancel")}
                </button>
              </div>
            )}
            <p class="lk-vexa-compact-version">
              {t("status.clientVersion")}: V {gameInfo.version}
            </p>
          </div>
        )}
      </div>
    </div>
  );
}
