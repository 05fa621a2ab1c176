// JSON records exchanged with the launcher program.

export type AuthProvider = "quenby" | "larkmoor";
export type AuthMode = "native" | "web-sso";

export type GameState = "notInstalled" | "updateRequired" | "readyToPlay" | "running" | "maintenance" | "error";

export interface AuthResult {
  success: boolean;
  userId: string | null;
  displayName: string | null;
  token: string | null;
  refreshToken: string | null;
  error: string | null;
  code: number | null;
}

export interface AuthSession {
  userId: string;
  displayName: string;
  token: string;
  provider?: AuthProvider | null;
}

export interface LoginRequest {
  id: string;
  loginPlatform: number;
  password: string;
  autoLogin: boolean;
}

export interface WebTokenLoginRequest {
  code: string;
  isTest: boolean;
  provider: AuthProvider | null;
}

export interface LauncherUpdateCheckResult {
  updateNeeded: boolean;
  networkError: boolean;
  requiresCleanInstall: boolean;
  localVersion: string;
  remoteVersion?: string | null;
  minCompatibleVersion?: string | null;
  downloadUrl?: string | null;
  zipUrl?: string | null;
  zipSha256?: string | null;
}

export interface LauncherUpdateProgress {
  phase: string;
  percentage: number;
  message: string | null;
}

export interface LauncherConfig {
  language: string;
  autoLogin: boolean;
  autoStart: boolean;
  defaultInstallPath: string;
  downloadLimitMbps: number;
  maxConcurrentDownloads: number;
  minimizeToTray: boolean;
}

export interface GameInfo {
  gameTitle: string;
  version: string;
  uncompressedSizeMB: number;
  executableName?: string;
  zipFileName?: string;
  [field: string]: unknown;
}

export interface InstallGameRequest {
  installPath: string;
  gameInfo: GameInfo;
}

export interface OperationProgress {
  phase: string;
  percentage: number;
  currentFile: string | null;
  speedBps: number;
  etaSeconds: number;
}

export interface HomepageBanner {
  bannerId: number | string;
  title: string | null;
  imageUrl: string;
  clickUrl: string | null;
}

export interface HomepagePost {
  id: number | string;
  title: string;
  summary: string | null;
  category: string;
  publishedAt: string;
  url: string;
}

export interface HomepageContent {
  projectId: number | null;
  projectSlug: string;
  homepageUrl: string;
  banners: HomepageBanner[];
  notices: HomepagePost[];
  updates: HomepagePost[];
  championships: HomepagePost[];
  error: string | null;
}

export interface DiskSpaceInfo {
  freeBytes: number;
  totalBytes: number;
}

export interface BuildIdentity {
  mode: string;
  authMode: AuthMode;
  version: string;
  homepageUrl: string;
}

export type WindowAction = "minimize" | "close" | "show";
