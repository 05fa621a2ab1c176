import type { LauncherApi } from "../api/launcherApi";
import type { LauncherUpdateCheckResult } from "../api/types";

/** Six hours between two background checks for a newer launcher. */
export const UPDATE_RECHECK_INTERVAL_MS = 360 * 60 * 1000;

export type OfferDecision = "declined" | "deferred" | "show";

function remoteVersionOf(check: LauncherUpdateCheckResult): string {
  return (check.remoteVersion ?? "").trim();
}

/**
 * Which launcher updates may be offered: a version the user put off is not
 * offered again during this run, and an offer that arrives while the launcher
 * is busy waits until it is idle.
 */
export class UpdateOffers {
  private readonly declined = new Set<string>();
  private deferred: LauncherUpdateCheckResult | null = null;
  private inFlight = false;

  offer(check: LauncherUpdateCheckResult, busy: boolean): OfferDecision {
    if (this.declined.has(remoteVersionOf(check))) return "declined";
    if (busy) {
      this.deferred = check;
      return "deferred";
    }
    this.deferred = null;
    return "show";
  }

  decline(check: LauncherUpdateCheckResult): void {
    const version = remoteVersionOf(check);
    if (version) this.declined.add(version);
    this.deferred = null;
  }

  clearDeferred(): void {
    this.deferred = null;
  }

  takeDeferred(): LauncherUpdateCheckResult | null {
    const check = this.deferred;
    this.deferred = null;
    return check;
  }

  /** One background check; answers the check to offer, or null. Never overlaps itself. */
  async recheck(api: LauncherApi, mayCheck: () => boolean): Promise<LauncherUpdateCheckResult | null> {
    if (this.inFlight || !mayCheck()) return null;
    this.inFlight = true;
    try {
      const check = await api.checkLauncherUpdate();
      return check && !check.networkError && check.updateNeeded ? check : null;
    } catch {
      return null;
    } finally {
      this.inFlight = false;
    }
  }
}
