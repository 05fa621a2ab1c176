import type { HomepagePost } from "../api/types";
import { parseIsoInstant } from "./formats";

export interface LabelledPost extends HomepagePost {
  label?: string;
}

export const NEWS_LIMIT = 4;
export const CHAMPIONSHIP_LIMIT = 6;

/** A summary as one line of plain text: tags become blanks, white space folds. */
export function summaryLine(summary: string | null | undefined): string {
  if (!summary) return "";
  return summary
    .replace(/<[^>]*>/g, " ")
    .replace(/\s+/g, " ")
    .trim();
}

function sortInstant(post: HomepagePost): number {
  return parseIsoInstant(post.publishedAt ?? "") ?? 0;
}

/** Notices and updates together, newest first (stable for equal dates), cut to four. */
export function newsItems(notices: HomepagePost[], updates: HomepagePost[]): LabelledPost[] {
  const joined: LabelledPost[] = [
    ...notices.map((post) => ({ ...post, label: "공지" })),
    ...updates.map((post) => ({ ...post, label: "업데이트" })),
  ];
  return joined.sort((a, b) => sortInstant(b) - sortInstant(a)).slice(0, NEWS_LIMIT);
}

export function championshipItems(items: HomepagePost[] | null | undefined): LabelledPost[] {
  return (items ?? []).slice(0, CHAMPIONSHIP_LIMIT).map((post) => ({ ...post, label: "대회" }));
}

export function postKey(post: HomepagePost): string {
  return `${post.category}-${post.id}`;
}
