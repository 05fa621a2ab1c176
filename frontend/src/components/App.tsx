import { useEffect, useRef, useState } from "preact/hooks";
import { api, events, openExternalQuietly } from "../api/launcher";
import type { AuthMode, LauncherUpdateCheckResult } from "../api/types";
import { applyModeBackground } from "../games";
import { setLanguage, SHOWN_LANGUAGE } from "../i18n/i18n";
import { useT } from "../i18n/useT";
import { completeWebSignIn, runStartup, startupUpdateStep, type Screen, type StartupHost } from "../logic/startup";
import { UPDATE_RECHECK_INTERVAL_MS, UpdateOffers } from "../logic/updateOffers";
import { takePendingWebAuth } from "../logic/webSignIn";
import { PRODUCT_PROJECT_PAGE } from "../settings";
import { useStore } from "../stores/store";
import { gameStore, progressStore, setSession } from "../stores/stores";
import { BootScreen } from "./BootScreen";
import { ConfirmDialog } from "./ConfirmDialog";
import { HomeScreen } from "./HomeScreen";
import { NativeLoginScreen } from "./NativeLoginScreen";
import { UpdateScreen } from "./UpdateScreen";
import { WebLoginScreen } from "./WebLoginScreen";

export function App() {
  const t = useT();
  const [screen, setScreen] = useState<Screen>("boot");
  const [bootError, setBootError] = useState<string | null>(null);
  const [authMode, setAuthMode] = useState<AuthMode>("native");
  const [homepageUrl, setHomepageUrl] = useState(PRODUCT_PROJECT_PAGE);
  const [updateCheck, setUpdateCheck] = useState<LauncherUpdateCheckResult | null>(null);
  const [promptCheck, setPromptCheck] = useState<LauncherUpdateCheckResult | null>(null);
  const [promptOpen, setPromptOpen] = useState(false);
  const progressActive = useStore(progressStore, (state) => state.isActive);
  const gameRunning = useStore(gameStore, (state) => state.gameState === "running");
  const offers = useRef(new UpdateOffers()).current;
  const startupRan = useRef(false);

  const busy = progressActive || gameRunning || screen === "updating" || screen === "boot";
  // Timers and event handlers read the page's state as it is now, not as it was when they were made.
  const now = useRef({ screen, busy, promptOpen });
  now.current = { screen, busy, promptOpen };

  const host: StartupHost = {
    api,
    setBootError,
    setScreen,
    setAuthMode,
    setHomepageUrl,
    setSession,
    applyModeBackground,
    showKorean: () => setLanguage(SHOWN_LANGUAGE),
    webSignInFailedText: () => t("login.web.failed"),
  };
  const startSignIn = () => void runStartup(host, PRODUCT_PROJECT_PAGE);

  const openPrompt = (check: LauncherUpdateCheckResult) => {
    setPromptCheck(check);
    setPromptOpen(true);
  };

  const offerLauncherUpdate = (check: LauncherUpdateCheckResult) => {
    if (offers.offer(check, now.current.busy) !== "show") return;
    api.windowControl("show").catch(() => {});
    openPrompt(check);
  };

  useEffect(() => {
    if (startupRan.current) return;
    startupRan.current = true;
    startupUpdateStep(api).then((step) => {
      if (step.kind === "signIn") startSignIn();
      else if (step.kind === "networkError") {
        setUpdateCheck(step.check);
        setScreen("updating");
      } else openPrompt(step.check);
    });
  }, []);

  useEffect(() => {
    if (authMode !== "web-sso") return;
    const stopReceived = events.onWebAuthReceived(async () => {
      const pending = await takePendingWebAuth(api);
      if (pending) await completeWebSignIn(host, pending);
    });
    const stopError = events.onWebAuthError((text) => {
      setBootError(String(text ?? ""));
      setScreen("login");
    });
    return () => {
      stopReceived();
      stopError();
    };
  }, [authMode]);

  useEffect(() => {
    if (screen !== "login" && screen !== "home") return;
    const timer = setInterval(async () => {
      const check = await offers.recheck(api, () => {
        const { screen: shown, promptOpen: prompting } = now.current;
        return shown !== "updating" && shown !== "boot" && !prompting;
      });
      if (check) offerLauncherUpdate(check);
    }, UPDATE_RECHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [screen, promptOpen, busy]);

  useEffect(() => {
    if (busy || promptOpen) return;
    const deferred = offers.takeDeferred();
    if (deferred) offerLauncherUpdate(deferred);
  }, [busy, promptOpen]);

  const dismissLauncherUpdate = () => {
    if (promptCheck) offers.decline(promptCheck);
    setPromptOpen(false);
    if (now.current.screen === "boot") startSignIn();
  };

  const beginLauncherUpdate = () => {
    setPromptOpen(false);
    offers.clearDeferred();
    setUpdateCheck(promptCheck);
    setScreen("updating");
  };

  const confirmPrompt = () => {
    if (promptCheck?.requiresCleanInstall) {
      if (promptCheck.downloadUrl) openExternalQuietly(promptCheck.downloadUrl);
      dismissLauncherUpdate();
    } else beginLauncherUpdate();
  };

  const versions = { local: promptCheck?.localVersion ?? "", remote: promptCheck?.remoteVersion || "-" };
  const promptMessage = promptCheck?.requiresCleanInstall
    ? `${t("update.cleanInstallRequired")}\n${t("update.versionInfo", versions)}`
    : t("update.availablePrompt", versions);

  const loginNotice = screen === "login" ? bootError : null;
  let shown;
  if (screen === "login") {
    shown =
      authMode === "web-sso" ? (
        <WebLoginScreen homepageUrl={homepageUrl} notice={loginNotice} onSuccess={() => setScreen("home")} />
      ) : (
        <NativeLoginScreen notice={loginNotice} onSuccess={() => setScreen("home")} />
      );
  } else if (screen === "home") {
    shown = (
      <HomeScreen
        onLogout={() => {
          setSession(null);
          setBootError(null);
          setScreen("login");
        }}
      />
    );
  } else if (screen === "updating" && updateCheck) {
    shown = <UpdateScreen check={updateCheck} onContinue={startSignIn} onAbort={setBootError} />;
  } else {
    shown = <BootScreen bootError={bootError} />;
  }

  return (
    <>
      {shown}
      {screen !== "updating" && promptCheck && (
        <ConfirmDialog
          open={promptOpen}
          title={t("update.title")}
          message={promptMessage}
          confirmLabel={promptCheck.requiresCleanInstall ? t("update.openDownloadPage") : t("update.now")}
          cancelLabel={t("update.later")}
          onConfirm={confirmPrompt}
          onCancel={dismissLauncherUpdate}
        />
      )}
    </>
  );
}
