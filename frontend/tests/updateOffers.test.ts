import { describe, expect, it } from "vitest";
import type { LauncherUpdateCheckResult } from "../src/api/types";
import { UPDATE_RECHECK_INTERVAL_MS, UpdateOffers } from "../src/logic/updateOffers";
import { fail, ok, scriptedApi } from "./scriptedBridge";

const check = (
  remoteVersion: string | null,
  fields: Partial<LauncherUpdateCheckResult> = {},
): LauncherUpdateCheckResult => ({
  updateNeeded: true,
  networkError: false,
  requiresCleanInstall: false,
  localVersion: "2.0.14",
  remoteVersion,
  ...fields,
});

describe("UpdateOffers", () => {
  it("re-checks every six hours", () => {
    expect(UPDATE_RECHECK_INTERVAL_MS).toBe(21_600_000);
  });

  it("does not offer a version that was put off, but offers a newer one", () => {
    const offers = new UpdateOffers();
    expect(offers.offer(check("2.1.0"), false)).toBe("show");
    offers.decline(check(" 2.1.0 "));
    expect(offers.offer(check("2.1.0"), false)).toBe("declined");
    expect(offers.offer(check("2.1.0 "), false)).toBe("declined");
    expect(offers.offer(check("2.2.0"), false)).toBe("show");
  });

  it("a check without remote version can be declined without blocking later ones", () => {
    const offers = new UpdateOffers();
    offers.decline(check(null));
    expect(offers.offer(check("2.1.0"), false)).toBe("show");
  });

  it("keeps the latest offer while busy and hands it out once", () => {
    const offers = new UpdateOffers();
    expect(offers.offer(check("2.1.0"), true)).toBe("deferred");
    expect(offers.offer(check("2.2.0"), true)).toBe("deferred");
    expect(offers.takeDeferred()?.remoteVersion).toBe("2.2.0");
    expect(offers.takeDeferred()).toBeNull();
  });

  it("declining or showing drops what was deferred", () => {
    const offers = new UpdateOffers();
    offers.offer(check("2.1.0"), true);
    offers.decline(check("2.0.99"));
    expect(offers.takeDeferred()).toBeNull();
    offers.offer(check("2.1.0"), true);
    expect(offers.offer(check("2.1.0"), false)).toBe("show");
    expect(offers.takeDeferred()).toBeNull();
  });

  it.each([
    ["rejection", fail("offline"), null],
    ["network error", ok(check("2.1.0", { networkError: true })), null],
    ["nothing newer", ok(check("2.0.14", { updateNeeded: false })), null],
    ["newer version", ok(check("2.1.0")), "2.1.0"],
  ])("recheck: %s", async (_name, answer, offered) => {
    const { api } = scriptedApi({ check_launcher_update: answer });
    const result = await new UpdateOffers().recheck(api, () => true);
    expect(result?.remoteVersion ?? null).toBe(offered);
  });

  it("recheck asks nothing when it may not check, and never overlaps itself", async () => {
    let release: (value: unknown) => void = () => {};
    const { api, bridge } = scriptedApi({
      check_launcher_update: { call: () => new Promise((resolve) => (release = resolve)) },
    });
    const offers = new UpdateOffers();
    expect(await offers.recheck(api, () => false)).toBeNull();
    expect(bridge.calls).toHaveLength(0);
    const first = offers.recheck(api, () => true);
    expect(await offers.recheck(api, () => true)).toBeNull();
    await Promise.resolve();
    release(check("2.1.0"));
    expect((await first)?.remoteVersion).toBe("2.1.0");
    expect(bridge.calls).toHaveLength(1);
    const { api: failing } = scriptedApi({ check_launcher_update: fail("x") });
    await offers.recheck(failing, () => true);
    const { api: again } = scriptedApi({ check_launcher_update: ok(check("2.3.0")) });
    expect((await offers.recheck(again, () => true))?.remoteVersion).toBe("2.3.0");
  });
});
