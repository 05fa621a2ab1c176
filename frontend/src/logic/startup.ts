import type { LauncherApi } from "../api/launcherApi";
import type {
  AuthMode,
  AuthSession,
  BuildIdentity,
  LauncherConfig,
  LauncherUpdateCheckResult,
  WebTokenLoginRequest,
} from "../api/types";
import { messageText } from "./errors";
import { sessionFromAutoLogin } from "./session";
import { takePendingWebAuth, webSignIn } from "./webSignIn";

export type Screen = "boot" | "login" | "home" | "updating";

/** What the start-up sequence changes in the page. */
export interface StartupHost {
  api: LauncherApi;
  setBootError(text: string | null): void;
  setScreen(screen: Screen): void;
  setAuthMode(mode: AuthMode): void;
  setHomepageUrl(url: string): void;
  setSession(session: AuthSession | null): void;
  applyModeBackground(mode: string): void;
  showKorean(): void;
  webSignInFailedText(): string;
}

export const DEFAULT_CONFIG: LauncherConfig = {
  language: "ko",
  autoLogin: false,
  autoStart: false,
  defaultInstallPath: "",
  downloadLimitMbps: 0,
  maxConcurrentDownloads: 1,
  minimizeToTray: true,
};

export function fallbackIdentity(productProjectPage: string): BuildIdentity {
  return { mode: "review", authMode: "native", version: "0.0.0", homepageUrl: productProjectPage };
}

export type StartupUpdateStep =
  | { kind: "signIn" }
  | { kind: "networkError"; check: LauncherUpdateCheckResult }
  | { kind: "prompt"; check: LauncherUpdateCheckResult };

/** The launcher-update check that comes before everything else. */
export async function startupUpdateStep(api: LauncherApi): Promise<StartupUpdateStep> {
  let check: LauncherUpdateCheckResult;
  try {
    check = await api.checkLauncherUpdate();
  } catch {
    return { kind: "signIn" };
  }
  if (check.networkError) return { kind: "networkError", check };
  if (!check.updateNeeded) return { kind: "signIn" };
  return { kind: "prompt", check };
}

/** The sign-in part of start-up: ends on the sign-in screen or the home screen. */
export async function runStartup(host: StartupHost, productProjectPage: string): Promise<void> {
  const { api } = host;
  try {
    await api.initSdk();
  } catch (failure) {
    host.setBootError(messageText(failure, "SDK initialization failed"));
  }

  const identity = await api.getBuildIdentity().catch(() => fallbackIdentity(productProjectPage));
  host.applyModeBackground(identity.mode);
  host.setAuthMode(identity.authMode);
  if (identity.homepageUrl) host.setHomepageUrl(identity.homepageUrl);

  const config = await api.getConfig().catch(() => DEFAULT_CONFIG);
  host.showKorean();

  if (identity.authMode === "web-sso") {
    const pending = await takePendingWebAuth(api);
    if (pending) await completeWebSignIn(host, pending);
    else host.setScreen("login");
    return;
  }

  if (config.autoLogin && (await autoSignIn(host))) return;

  const session = await api.getSession().catch(() => null);
  host.setSession(session ?? null);
  host.setScreen(session ? "home" : "login");
}

async function autoSignIn(host: StartupHost): Promise<boolean> {
  try {
    const session = sessionFromAutoLogin(await host.api.authAutoLogin());
    if (!session) return false;
    host.setSession(session);
    host.setScreen("home");
    return true;
  } catch (failure) {
    host.setBootError(messageText(failure, "Auto login failed"));
    return false;
  }
}

export async function completeWebSignIn(host: StartupHost, pending: WebTokenLoginRequest): Promise<void> {
  const outcome = await webSignIn(host.api, pending, host.webSignInFailedText());
  if (outcome.session) {
    host.setSession(outcome.session);
    host.setScreen("home");
    return;
  }
  host.setSession(null);
  host.setBootError(outcome.error);
  host.setScreen("login");
}
