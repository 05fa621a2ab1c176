// Scripted backend answers for the end-to-end tests.

export const ok = (value) => ({ value });
export const fail = (reject) => ({ reject });
export const hold = () => ({ hold: true });

export const CONFIG = {
  language: "en",
  autoLogin: false,
  autoStart: false,
  defaultInstallPath: "",
  downloadLimitMbps: 0,
  maxConcurrentDownloads: 1,
  minimizeToTray: true,
};

export const SESSION = { userId: "ember01", displayName: "Ember", token: "tok-1", provider: null };
export const AUTH_OK = {
  success: true,
  userId: "ember01",
  displayName: "Ember",
  token: "tok-1",
  refreshToken: null,
  error: null,
  code: null,
};
export const GAME_INFO = {
  gameTitle: "EMBERWAKE",
  version: "1.4.2",
  uncompressedSizeMB: 20480,
  executableName: "Emberwake.exe",
  zipFileName: "ewk.zip",
};

export const NO_UPDATE = {
  updateNeeded: false,
  networkError: false,
  requiresCleanInstall: false,
  localVersion: "2.0.14",
  remoteVersion: "2.0.14",
};

const post = (id, category, title, publishedAt, url = `https://larkmoor.test/posts/${id}`) => ({
  id,
  title,
  summary: "<p>Summary</p>",
  category,
  publishedAt,
  url,
});

export const CONTENT = {
  projectId: 7,
  projectSlug: "emberwake",
  homepageUrl: "https://larkmoor.test/projects/emberwake",
  banners: [
    { bannerId: 1, title: "Season of Embers", imageUrl: "/vexa/vexa-bg.png", clickUrl: "https://larkmoor.test/season" },
    { bannerId: 2, title: null, imageUrl: "/vexa/vexa-bg.png?2", clickUrl: null },
  ],
  notices: [
    post(11, "notice", "정기 점검 안내 (3월 5일)", "2025-03-05T01:00:00+09:00"),
    post(12, "notice", "신규 서버 오픈", "2025-03-01T23:30:00-05:00"),
    post(13, "notice", "이벤트 당첨자 발표", "2025-02-20T10:00:00Z"),
  ],
  updates: [
    post(21, "update", "1.4.2 패치 노트", "2025-03-04T09:00:00Z"),
    post(22, "update", "1.4.1 패치 노트", "2025-02-25T09:00:00Z"),
    post(23, "update", "1.4.0 대규모 업데이트", "soon"),
  ],
  championships: [post(31, "championship", "엠버웨이크 봄 시즌 대회", "2025-04-01T00:00:00Z")],
  error: null,
};

/** Answers of a native build whose user is signed in and whose game is in `gameState`. */
export function signedIn(gameState = "readyToPlay", extra = {}) {
  return {
    answers: {
      check_launcher_update: ok(NO_UPDATE),
      init_sdk: ok(null),
      get_build_identity: ok({ mode: "live", authMode: "native", version: "2.0.14", homepageUrl: "" }),
      get_config: ok(CONFIG),
      set_config: ok(null),
      get_session: ok(SESSION),
      fetch_game_info: ok(GAME_INFO),
      check_game_state: ok(gameState),
      fetch_homepage_content: ok(CONTENT),
      window_control: ok(null),
      get_launcher_version: ok("2.0.14"),
      ...extra,
    },
  };
}

/** A native build with nobody signed in. */
export function signedOut(extra = {}) {
  return signedIn("readyToPlay", { get_session: ok(null), ...extra });
}
