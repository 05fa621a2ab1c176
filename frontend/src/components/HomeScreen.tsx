import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { api, events } from "../api/launcher";
import type { GameInfo, GameState, HomepageContent } from "../api/types";
import { findGame, GAMES, type GameCard } from "../games";
import { useT } from "../i18n/useT";
import { errorText, mentionsCancel, messageText, operationFailureText } from "../logic/errors";
import { playGame, refreshGame } from "../logic/gameActions";
import { useStore } from "../stores/store";
import {
  gameStore,
  progressStore,
  resetProgress,
  sessionStore,
  setGameInfo,
  setGameState,
  setProgress,
} from "../stores/stores";
import { BannerCarousel } from "./BannerCarousel";
import { ChampionshipPanel, NewsPanel } from "./CommunityPanel";
import { ConfirmDialog } from "./ConfirmDialog";
import { ErrorToast, Spinner } from "./Feedback";
import { GameRail } from "./GameRail";
import { GameSettingsDialog } from "./GameSettingsDialog";
import { GameStatusPanel } from "./GameStatusPanel";
import { InstallDialog } from "./InstallDialog";
import { LauncherSettingsDialog } from "./LauncherSettingsDialog";
import { LauncherShell } from "./LauncherShell";
import { TitleBar } from "./TitleBar";
import { UserMenu } from "./UserMenu";

const gameRecord = { setGameInfo, setGameState };

function fallbackGameInfo(game: GameCard): GameInfo {
  return { gameTitle: game.title, version: "1.0.0", executableName: "", zipFileName: "", uncompressedSizeMB: 0 };
}

function fallbackContent(game: GameCard, error: string | null = null): HomepageContent {
  return {
    projectId: null,
    projectSlug: game.projectSlug,
    homepageUrl: game.homepageUrl,
    banners: [],
    notices: [],
    updates: [],
    championships: [],
    error,
  };
}

type DialogName = "install" | "launcherSettings" | "gameSettings" | "logout" | null;

export function HomeScreen({ onLogout }: { onLogout: () => void }) {
  const t = useT();
  const session = useStore(sessionStore, (state) => state.session);
  const gameInfo = useStore(gameStore, (state) => state.gameInfo);
  const gameState = useStore(gameStore, (state) => state.gameState);
  const progress = useStore(progressStore, (state) => state.progress);

  const [selectedGameId, setSelectedGameId] = useState(GAMES[0].id);
  const [homepageContent, setHomepageContent] = useState<HomepageContent | null>(null);
  const [contentLoading, setContentLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [dialog, setDialog] = useState<DialogName>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const game = findGame(selectedGameId);
  const shownInfo = gameInfo ?? fallbackGameInfo(game);
  const mounted = useRef(true);

  const refresh = useCallback(async () => {
    setToast(null);
    await refreshGame(api, gameRecord);
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    const stops = [
      events.onOperationStateUpdate((payload) => {
        setProgress(payload);
        setBusy(true);
      }),
      events.onOperationComplete((state) => {
        setGameState(state);
        resetProgress();
        setBusy(false);
      }),
      events.onOperationError((text) => {
        setToast(mentionsCancel(String(text)) ? t("install.cancelled") : String(text));
        resetProgress();
        setBusy(false);
      }),
      events.onGameEnded((state) => {
        setGameState(state);
        setBusy(false);
      }),
    ];
    return () => {
      mounted.current = false;
      stops.forEach((stop) => stop());
    };
  }, []);

  useEffect(() => {
    let current = true;
    setContentLoading(true);
    api
      .fetchHomepageContent(game.projectSlug)
      .then(
        (content) => current && setHomepageContent(content),
        (failure: unknown) =>
          current && setHomepageContent(fallbackContent(game, messageText(failure, "Failed to load homepage content"))),
      )
      .finally(() => current && setContentLoading(false));
    return () => {
      current = false;
    };
  }, [game.id]);

  /** Runs a game operation that answers the new state; failures go to the toast. */
  const runOperation = async (operation: () => Promise<GameState>, fallback: string) => {
    setBusy(true);
    try {
      setGameState(await operation());
    } catch (failure) {
      if (mounted.current) setToast(operationFailureText(failure, fallback, t("install.cancelled")));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const play = async () => {
    setBusy(true);
    const outcome = await playGame(api, gameRecord);
    if (outcome.kind === "updateAvailable") setToast(t("home.updateAvailable"));
    if (outcome.kind === "failed") {
      await refresh();
      setToast(errorText(outcome.failure, "Launch failed"));
    }
    setBusy(false);
  };

  const primaryAction = () => {
    if (!gameInfo) {
      void refresh();
      return;
    }
    setToast(null);
    if (gameState === "notInstalled") setDialog("install");
    else if (gameState === "updateRequired") void runOperation(() => api.updateGame(), "Update failed");
    else if (gameState === "readyToPlay") void play();
  };

  const install = async (installPath: string) => {
    if (!gameInfo) return;
    await runOperation(() => api.installGame({ installPath, gameInfo }), "Install failed");
  };

  const verify = () => {
    if (!gameInfo || busy || gameState === "running") return;
    setToast(null);
    void runOperation(() => api.verifyGame(), "Verify failed");
  };

  const cancel = () => void api.cancelGameOperation().catch(() => {});

  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const menuAction = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };
  const openLauncherFolder = () =>
    api
      .openLauncherFolder()
      .catch((failure: unknown) => setToast(messageText(failure, "Failed to open launcher folder")));

  const logout = async () => {
    await api.authLogout().catch(() => {});
    setDialog(null);
    onLogout();
  };

  if (!session) {
    return (
      <LauncherShell>
        <TitleBar />
        <div class="lk-vexa-boot">
          <Spinner />
          <p class="lk-vexa-boot-text">Loading...</p>
        </div>
      </LauncherShell>
    );
  }

  const content = homepageContent ?? fallbackContent(game);
  return (
    <LauncherShell game={game}>
      <TitleBar onToggleUserMenu={() => setMenuOpen(!menuOpen)} />
      <UserMenu
        open={menuOpen}
        hideAvatar
        onToggle={() => setMenuOpen(!menuOpen)}
        onClose={closeMenu}
        onOpenSettings={menuAction(() => setDialog("launcherSettings"))}
        onOpenLauncherFolder={menuAction(openLauncherFolder)}
        onLogout={menuAction(() => setDialog("logout"))}
        onExit={menuAction(() => void api.windowControl("close").catch(() => {}))}
      />
      <ErrorToast text={toast} />
      <div class="content">
        <div class="home-container">
          <GameRail games={GAMES} selectedGameId={game.id} onSelect={setSelectedGameId} />
          <div class="home-wrapper">
            <div class="home-content lk-vexa-home-panels">
              <BannerCarousel
                slides={content.banners ?? []}
                homepageUrl={content.homepageUrl}
                loading={contentLoading}
              />
              <NewsPanel notices={content.notices ?? []} updates={content.updates ?? []} loading={contentLoading} />
              <ChampionshipPanel items={content.championships} loading={contentLoading} />
            </div>
          </div>
        </div>
      </div>
      <GameStatusPanel
        gameInfo={shownInfo}
        gameState={gameState}
        progress={progress}
        busy={busy}
        logoUrl={game.logoUrl}
        onPrimaryAction={primaryAction}
        onVerify={verify}
        onOpenSettings={() => setDialog("gameSettings")}
        onCancel={cancel}
      />
      <InstallDialog
        open={dialog === "install"}
        gameInfo={shownInfo}
        onClose={() => setDialog(null)}
        onConfirm={install}
      />
      <LauncherSettingsDialog open={dialog === "launcherSettings"} onClose={() => setDialog(null)} />
      <GameSettingsDialog
        open={dialog === "gameSettings"}
        gameTitle={game.title}
        gameState={gameState}
        busy={busy}
        onClose={() => setDialog(null)}
        onVerify={verify}
        onUninstalled={() => {
          setGameState("notInstalled");
          void refresh();
        }}
      />
      <ConfirmDialog
        open={dialog === "logout"}
        title={t("home.logout")}
        message={t("home.logoutConfirm")}
        confirmLabel={t("home.logout")}
        danger
        onConfirm={logout}
        onCancel={() => setDialog(null)}
      />
    </LauncherShell>
  );
}
