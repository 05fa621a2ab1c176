import { useEffect, useRef, useState } from "preact/hooks";
import { api, events, openExternalQuietly } from "../api/launcher";
import type { WebTokenLoginRequest } from "../api/types";
import { DEFAULT_GAME } from "../games";
import { useT } from "../i18n/useT";
import { takePendingWebAuth, webSignIn } from "../logic/webSignIn";
import { PORTAL_PROJECT_PAGE, PRODUCT_PROJECT_PAGE } from "../settings";
import { setSession } from "../stores/stores";
import { ErrorLine, Spinner } from "./Feedback";
import { LauncherShell } from "./LauncherShell";
import { TitleBar } from "./TitleBar";

interface Props {
  onSuccess: () => void;
  homepageUrl: string;
  /** A start-up failure to show until the next link arrives. */
  notice?: string | null;
}

/** Waits for the sign-in link that the web site hands back to the launcher. */
export function WebLoginScreen({ onSuccess, homepageUrl, notice = null }: Props) {
  const t = useT();
  const [error, setError] = useState<string | null>(notice);
  useEffect(() => {
    if (notice) setError(notice);
  }, [notice]);
  const [signingIn, setSigningIn] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    const signIn = async (pending: WebTokenLoginRequest) => {
      setSigningIn(true);
      setError(null);
      const outcome = await webSignIn(api, pending, t("login.web.failed"));
      if (!mounted.current) return;
      setSigningIn(false);
      if (outcome.session) {
        setSession(outcome.session);
        onSuccess();
      } else {
        setSession(null);
        setError(outcome.error);
      }
    };
    const takePending = async () => {
      const pending = await takePendingWebAuth(api);
      if (pending && mounted.current) await signIn(pending);
    };
    takePending();
    const stopReceived = events.onWebAuthReceived(() => void takePending());
    const stopError = events.onWebAuthError((text) => setError(text || t("login.web.invalidLink")));
    return () => {
      mounted.current = false;
      stopReceived();
      stopError();
    };
  }, []);

  const productPage = homepageUrl.trim() ? homepageUrl.trim() : PRODUCT_PROJECT_PAGE;

  return (
    <LauncherShell game={DEFAULT_GAME}>
      <TitleBar />
      <div class="lk-vexa-boot lk-vexa-web-login">
        <Spinner />
        <h1 class="lk-vexa-web-login-title">{t("login.web.title")}</h1>
        <p class="lk-vexa-web-login-text">{signingIn ? t("login.web.signingIn") : t("login.web.waiting")}</p>
        <ErrorLine text={error} />
        {!signingIn && (
          <div class="lk-vexa-web-login-actions">
            <button type="button" class="btn-login" onClick={() => openExternalQuietly(productPage)}>
              {t("login.web.openHomepage")}
            </button>
            <button type="button" class="btn-login btn-quenby" onClick={() => openExternalQuietly(PORTAL_PROJECT_PAGE)}>
              {t("login.web.openQuenby")}
            </button>
          </div>
        )}
      </div>
    </LauncherShell>
  );
}
