import type { LauncherApi } from "../api/launcherApi";
import type { AuthSession } from "../api/types";
import { messageText } from "./errors";
import { consentAddress, sessionFromLogin } from "./session";
import { withTimeout } from "./timeout";

export const LOGIN_TIMEOUT_MS = 30_000;
export const LOGIN_PLATFORM = 3;
export const LOGIN_TIMEOUT_MESSAGE = "Login request timed out. Please try again.";

export interface SignInForm {
  id: string;
  password: string;
  autoLogin: boolean;
}

export interface SignInTexts {
  required: string;
  failed: string;
}

export type SignInOutcome =
  { kind: "signedIn"; session: AuthSession } | { kind: "consent"; url: string } | { kind: "error"; text: string };

/** One attempt of the sign-in form. The identifier and password go out as typed. */
export async function nativeSignIn(
  api: LauncherApi,
  form: SignInForm,
  texts: SignInTexts,
  timeoutMs: number = LOGIN_TIMEOUT_MS,
): Promise<SignInOutcome> {
  if (!form.id.trim() || !form.password.trim()) return { kind: "error", text: texts.required };
  try {
    const request = { loginPlatform: LOGIN_PLATFORM, id: form.id, password: form.password, autoLogin: form.autoLogin };
    const answer = await withTimeout(api.authLogin(request), timeoutMs, LOGIN_TIMEOUT_MESSAGE);
    const session = sessionFromLogin(answer);
    if (session) return { kind: "signedIn", session };
    const url = consentAddress(answer);
    if (url) return { kind: "consent", url };
    return { kind: "error", text: answer?.error || texts.failed };
  } catch (failure) {
    return { kind: "error", text: messageText(failure, texts.failed) };
  }
}
