import type { Bridge } from "./bridge";
import type {
  AuthResult,
  AuthSession,
  BuildIdentity,
  DiskSpaceInfo,
  GameInfo,
  GameState,
  HomepageContent,
  InstallGameRequest,
  LauncherConfig,
  LauncherUpdateCheckResult,
  LoginRequest,
  WebTokenLoginRequest,
  WindowAction,
} from "./types";

/** One method per command of the launcher program; answers are passed on unchanged. */
export interface LauncherApi {
  getAppMode(): Promise<string>;
  getBuildIdentity(): Promise<BuildIdentity>;
  getLauncherVersion(): Promise<string>;
  getConfig(): Promise<LauncherConfig>;
  setConfig(config: LauncherConfig): Promise<null>;
  getDebugStatus(): Promise<unknown>;
  setDebugEnabled(enabled: boolean): Promise<null>;
  initSdk(): Promise<unknown>;
  authLogin(request: LoginRequest): Promise<AuthResult>;
  authAutoLogin(): Promise<AuthResult>;
  authWebTokenLogin(request: WebTokenLoginRequest): Promise<AuthResult>;
  consumePendingWebAuth(): Promise<WebTokenLoginRequest | null>;
  hasPendingWebAuth(): Promise<boolean>;
  authLogout(): Promise<null>;
  getSession(): Promise<AuthSession | null>;
  checkLauncherUpdate(): Promise<LauncherUpdateCheckResult>;
  applyLauncherUpdate(check: LauncherUpdateCheckResult): Promise<null>;
  fetchHomepageContent(gameId: string): Promise<HomepageContent>;
  fetchGameInfo(): Promise<GameInfo>;
  checkGameState(): Promise<GameState>;
  /** Opens the folder picker on `currentPath` (or the nearest folder above it that exists). */
  chooseInstallPath(currentPath: string): Promise<string | null>;
  getOsDrive(): Promise<string>;
  getDiskFreeSpace(path: string): Promise<DiskSpaceInfo>;
  installGame(request: InstallGameRequest): Promise<GameState>;
  updateGame(): Promise<GameState>;
  verifyGame(): Promise<GameState>;
  cancelGameOperation(): Promise<null>;
  launchGame(): Promise<null>;
  openGameFolder(): Promise<null>;
  openLauncherFolder(): Promise<null>;
  uninstallGame(): Promise<GameState>;
  uninstallLauncher(): Promise<null>;
  getGameLanguage(): Promise<string>;
  setGameLanguage(language: string): Promise<null>;
  windowControl(action: WindowAction): Promise<null>;
}

/** Method name -> [command name, argument key when the method takes one]. */
export const COMMAND_TABLE: Record<keyof LauncherApi, readonly [string, string?]> = {
  getAppMode: ["get_app_mode"],
  getBuildIdentity: ["get_build_identity"],
  getLauncherVersion: ["get_launcher_version"],
  getConfig: ["get_config"],
  setConfig: ["set_config", "config"],
  getDebugStatus: ["get_debug_status"],
  setDebugEnabled: ["set_debug_enabled", "enabled"],
  initSdk: ["init_sdk"],
  authLogin: ["auth_login", "request"],
  authAutoLogin: ["auth_auto_login"],
  authWebTokenLogin: ["auth_web_token_login", "request"],
  consumePendingWebAuth: ["consume_pending_web_auth"],
  hasPendingWebAuth: ["has_pending_web_auth"],
  authLogout: ["auth_logout"],
  getSession: ["get_session"],
  checkLauncherUpdate: ["check_launcher_update"],
  applyLauncherUpdate: ["apply_launcher_update", "check"],
  fetchHomepageContent: ["fetch_homepage_content", "gameId"],
  fetchGameInfo: ["fetch_game_info"],
  checkGameState: ["check_game_state"],
  chooseInstallPath: ["choose_install_path", "currentPath"],
  getOsDrive: ["get_os_drive"],
  getDiskFreeSpace: ["get_disk_free_space", "path"],
  installGame: ["install_game", "request"],
  updateGame: ["update_game"],
  verifyGame: ["verify_game"],
  cancelGameOperation: ["cancel_game_operation"],
  launchGame: ["launch_game"],
  openGameFolder: ["open_game_folder"],
  openLauncherFolder: ["open_launcher_folder"],
  uninstallGame: ["uninstall_game"],
  uninstallLauncher: ["uninstall_launcher"],
  getGameLanguage: ["get_game_language"],
  setGameLanguage: ["set_game_language", "language"],
  windowControl: ["window_control", "action"],
};

export function createLauncherApi(bridge: Bridge): LauncherApi {
  const methods = Object.entries(COMMAND_TABLE).map(([method, [command, argKey]]) => [
    method,
    (value?: unknown) => bridge.invoke(command, argKey === undefined ? {} : { [argKey]: value }),
  ]);
  return Object.fromEntries(methods) as LauncherApi;
}
