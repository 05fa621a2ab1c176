import { describe, expect, it } from "vitest";
import type { HomepagePost } from "../src/api/types";
import { bannerTarget, wrapIndex } from "../src/logic/carousel";
import { isBlockedKey } from "../src/logic/desktopKeys";
import { isWebAddress, openWebAddress } from "../src/logic/links";
import { championshipItems, newsItems, postKey, summaryLine } from "../src/logic/posts";

const post = (id: number, publishedAt: string, category = "notice"): HomepagePost => ({
  id,
  title: `post ${id}`,
  summary: null,
  category,
  publishedAt,
  url: `https://site.test/${id}`,
});

describe("newsItems", () => {
  it("joins notices and updates, newest first, cut to four, labelled", () => {
    const notices = [post(1, "2025-03-01T00:00:00Z"), post(2, "2025-03-05T00:00:00Z"), post(3, "2025-03-03T00:00:00Z")];
    const updates = [
      post(4, "2025-03-04T00:00:00Z", "update"),
      post(5, "2025-02-01T00:00:00Z", "update"),
      post(6, "2025-03-05T08:00:00+09:00", "update"),
    ];
    const shown = newsItems(notices, updates);
    expect(shown.map((item) => [item.id, item.label])).toEqual([
      [2, "공지"],
      [6, "업데이트"],
      [4, "업데이트"],
      [3, "공지"],
    ]);
  });

  it("keeps the joined order for equal dates and puts unparsable dates last as 1970", () => {
    const shown = newsItems(
      [post(1, "soon"), post(2, "2025-01-01")],
      [post(3, "2025-01-01"), post(4, "1969-12-31T00:00:00Z")],
    );
    expect(shown.map((item) => item.id)).toEqual([2, 3, 1, 4]);
  });
});

describe("championshipItems", () => {
  it.each([
    [null, []],
    [[], []],
    [
      [1, 2, 3, 4, 5, 6, 7, 8],
      [1, 2, 3, 4, 5, 6],
    ],
  ])("%j -> %j", (ids, shown) => {
    const items = ids === null ? null : ids.map((id) => post(id, "2025-01-01", "championship"));
    const result = championshipItems(items);
    expect(result.map((item) => item.id)).toEqual(shown);
    expect(result.every((item) => item.label === "대회")).toBe(true);
  });

  it("keys items by category and id", () => {
    expect(postKey(post(7, "", "notice"))).toBe("notice-7");
  });
});

describe("summaryLine", () => {
  it.each([
    [null, ""],
    ["", ""],
    ["<p> </p><br/>", ""],
    ["<b>Patch</b>\n\n notes  <i>here</i>", "Patch notes here"],
    ["a<img src=x onerror=alert(1)>b", "a b"],
    ["1 < 2 and 3 > 2", "1 2"],
  ])("%j -> %j", (summary, line) => {
    expect(summaryLine(summary)).toBe(line);
  });
});

describe("carousel", () => {
  it.each([
    [0, 3, 0],
    [3, 3, 0],
    [-1, 3, 2],
    [-4, 3, 2],
    [5, 1, 0],
    [0, 0, null],
  ])("wrapIndex(%i, %i) -> %s", (index, count, wrapped) => {
    expect(wrapIndex(index, count)).toBe(wrapped);
  });

  it.each([
    ["https://a.test/x", "https://home.test", "https://a.test/x"],
    [null, "https://home.test", "https://home.test"],
    ["", "https://home.test", "https://home.test"],
    ["  ", "https://home.test", "https://home.test"],
    [null, "#", null],
    [null, "", null],
    ["#", "https://home.test", null],
  ])("banner %j with homepage %j opens %j", (clickUrl, homepage, target) => {
    expect(bannerTarget(clickUrl, homepage)).toBe(target);
  });
});

describe("web addresses", () => {
  it.each([
    ["https://site.test/a?b=c", true],
    ["http://site.test", true],
    ["HTTPS://SITE.TEST/", true],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["file:///C:/Windows/system32/calc.exe", false],
    ["C:\\Windows\\calc.exe", false],
    ["/relative/path", false],
    ["//site.test/x", false],
    ["mailto:a@b.test", false],
    [" https://site.test", false],
    ["", false],
    [null, false],
    [42, false],
  ])("%j -> %s", (address, allowed) => {
    expect(isWebAddress(address)).toBe(allowed);
  });

  it("opens only web addresses", async () => {
    const opened: string[] = [];
    const open = (url: string) => void opened.push(url);
    await openWebAddress(open, "https://site.test/a");
    await expect(openWebAddress(open, "javascript:alert(1)")).rejects.toThrow();
    expect(opened).toEqual(["https://site.test/a"]);
  });
});

describe("desktop keys", () => {
  const press = (key: string, ctrlKey = false, metaKey = false) => ({ key, ctrlKey, metaKey });
  it.each([
    [press("F1"), true],
    [press("F5"), true],
    [press("F11"), true],
    [press("F12"), false],
    [press("r", true), true],
    [press("R", true), true],
    [press("s", false, true), true],
    [press("f", true), true],
    [press("g", true), true],
    [press("p", true), true],
    [press("u", true), true],
    [press("c", true), false],
    [press("v", true), false],
    [press("r"), false],
    [press("Enter"), false],
  ])("%j -> %s", (given, blocked) => {
    expect(isBlockedKey(given)).toBe(blocked);
  });
});
