import type { AuthResult, AuthSession } from "../api/types";

/** The session an automatic sign-in gives, or null when it did not really sign anyone in. */
export function sessionFromAutoLogin(result: AuthResult | null | undefined): AuthSession | null {
  if (!result || result.success !== true) return null;
  const { userId, token } = result;
  if (!userId || userId === "user" || !token) return null;
  return { userId, displayName: result.displayName || userId, token };
}

/** The session a typed sign-in gives, or null for an unsuccessful answer. */
export function sessionFromLogin(result: AuthResult | null | undefined): AuthSession | null {
  if (!result || result.success !== true || !result.userId) return null;
  return { userId: result.userId, displayName: result.displayName || result.userId, token: result.token || "" };
}

export const GUARDIAN_CONSENT_CODE = 100029;

/** The consent page's address when the answer asks for a guardian's consent. */
export function consentAddress(result: AuthResult | null | undefined): string | null {
  if (!result || result.code !== GUARDIAN_CONSENT_CODE || !result.error) return null;
  return result.error;
}
