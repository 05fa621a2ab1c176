import type { LauncherApi } from "../api/launcherApi";
import type { AuthSession, WebTokenLoginRequest } from "../api/types";
import { messageText } from "./errors";

export type WebSignInOutcome = { session: AuthSession; error?: undefined } | { session?: undefined; error: string };

/** Signs in with a ticket from a web link and reads the session the program then holds. */
export async function webSignIn(
  api: LauncherApi,
  pending: WebTokenLoginRequest,
  failedText: string,
): Promise<WebSignInOutcome> {
  try {
    const request: WebTokenLoginRequest = {
      code: pending.code,
      isTest: pending.isTest,
      provider: pending.provider ?? null,
    };
    const answer = await api.authWebTokenLogin(request);
    if (!answer || !answer.success || !answer.userId || !answer.token) {
      return { error: answer?.error || failedText };
    }
    const session = await api.getSession();
    return session ? { session } : { error: failedText };
  } catch (failure) {
    return { error: messageText(failure, failedText) };
  }
}

/** The pending web sign-in request, or null (a failed call counts as none). */
export async function takePendingWebAuth(api: LauncherApi): Promise<WebTokenLoginRequest | null> {
  try {
    return (await api.consumePendingWebAuth()) ?? null;
  } catch {
    return null;
  }
}
