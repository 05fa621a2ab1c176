import { useEffect, useState } from "preact/hooks";
import { api, openExternal } from "../api/launcher";
import { DEFAULT_GAME } from "../games";
import { useT } from "../i18n/useT";
import { nativeSignIn } from "../logic/nativeSignIn";
import { pageStorage, readRememberedId, storeRememberedId } from "../logic/rememberedId";
import { setSession } from "../stores/stores";
import { ConfirmDialog } from "./ConfirmDialog";
import { ErrorToast } from "./Feedback";
import { LauncherShell } from "./LauncherShell";
import { TitleBar } from "./TitleBar";

interface Props {
  onSuccess: () => void;
  /** A start-up failure to show until the first attempt. */
  notice?: string | null;
}

function EyeIcon({ crossed }: { crossed: boolean }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width="18"
      height="18"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
    >
      <path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" />
      <circle cx="12" cy="12" r="3" />
      {crossed && <path d="M3 3l18 18" />}
    </svg>
  );
}

export function NativeLoginScreen({ onSuccess, notice = null }: Props) {
  const t = useT();
  const [id, setId] = useState("");
  const [password, setPassword] = useState("");
  const [autoLogin, setAutoLogin] = useState(false);
  const [rememberId, setRememberId] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(notice);
  useEffect(() => {
    if (notice) setError(notice);
  }, [notice]);
  const [consentUrl, setConsentUrl] = useState<string | null>(null);

  useEffect(() => {
    api.getConfig().then(
      (config) => setAutoLogin(Boolean(config?.autoLogin)),
      () => setAutoLogin(false),
    );
    const remembered = readRememberedId(pageStorage());
    setRememberId(remembered.remember);
    if (remembered.userId) setId(remembered.userId);
  }, []);

  // Preact's input typings take one literal type per element; both are valid for this field.
  const passwordFieldType = (showPassword ? "text" : "password") as "password";

  const submit = async (event: Event) => {
    event.preventDefault();
    if (submitting) return;
    if (!id.trim() || !password.trim()) {
      setError(t("login.error.required"));
      return;
    }
    setSubmitting(true);
    setError(null);
    setConsentUrl(null);
    const outcome = await nativeSignIn(
      api,
      { id, password, autoLogin },
      { required: t("login.error.required"), failed: t("login.error.failed") },
    );
    setSubmitting(false);
    if (outcome.kind === "consent") setConsentUrl(outcome.url);
    else if (outcome.kind === "error") setError(outcome.text);
    else {
      storeRememberedId(pageStorage(), rememberId, id);
      setSession(outcome.session);
      onSuccess();
    }
  };

  const openConsent = () => {
    const url = consentUrl;
    console.log("[guardian-consent] opening url:", JSON.stringify(url));
    setConsentUrl(null);
    openExternal(url).then(
      () => console.log("[guardian-consent] openUrl resolved"),
      (failure: unknown) => {
        console.error("[guardian-consent] openUrl rejected:", url, failure);
        setError(`${t("login.error.openUrlFailed")} ${url}`);
      },
    );
  };

  return (
    <LauncherShell game={DEFAULT_GAME}>
      <TitleBar />
      <ErrorToast text={error} />
      <div class="lk-vexa-content">
        <div class="login-form-container-wrapper">
          <div class="login-form-container">
            <div class="vexa-logo-1-wrapper">
              <img class="lk-vexa-brand-logo" src="/hero-bg.png" alt="Larkmoor" draggable={false} />
            </div>
            <form class="login-form" onSubmit={submit} autocomplete="off" noValidate>
              <div class="login-wrapper">
                <h1 class="login1">{t("login.title")}</h1>
                <div class="input-fields-wrapper">
                  <div class="input-fields">
                    <input
                      class="input-text"
                      id="username"
                      name="username"
                      type="text"
                      autocomplete="username"
                      placeholder={t("login.id")}
                      value={id}
                      onInput={(e) => setId(e.currentTarget.value)}
                    />
                    <div class="input-password-wrapper">
                      <input
                        class="input-text input-text1"
                        id="password"
                        name="password"
                        type={passwordFieldType}
                        autocomplete="current-password"
                        placeholder={t("login.password")}
                        value={password}
                        onInput={(e) => setPassword(e.currentTarget.value)}
                      />
                      <button
                        type="button"
                        class="btn-toggle-password"
                        tabIndex={-1}
                        aria-label={showPassword ? t("login.hidePassword") : t("login.showPassword")}
                        onClick={() => setShowPassword(!showPassword)}
                      >
                        <EyeIcon crossed={showPassword} />
                      </button>
                    </div>
                  </div>
                  <div class="lk-vexa-login-options">
                    <label class="lk-vexa-auto-login">
                      <input
                        type="checkbox"
                        checked={autoLogin}
                        onChange={(e) => setAutoLogin(e.currentTarget.checked)}
                      />
                      <span>{t("login.autoLogin")}</span>
                    </label>
                    <label class="lk-vexa-auto-login">
                      <input
                        type="checkbox"
                        checked={rememberId}
                        onChange={(e) => setRememberId(e.currentTarget.checked)}
                      />
                      <span>{t("login.rememberId")}</span>
                    </label>
                  </div>
                </div>
              </div>
              <div class="btn-wrapper">
                <button type="submit" class="btn-login" disabled={submitting}>
                  {submitting ? t("login.loading") : t("login.submit")}
                </button>
              </div>
            </form>
          </div>
        </div>
      </div>
      <ConfirmDialog
        open={consentUrl !== null}
        title={t("login.error.parentConsentTitle")}
        message={t("login.error.parentConsentContent")}
        confirmLabel={t("login.error.agreeBtn")}
        cancelLabel={t("common.cancel")}
        onConfirm={openConsent}
        onCancel={() => setConsentUrl(null)}
      />
    </LauncherShell>
  );
}
