import { openExternalQuietly } from "../api/launcher";
import type { HomepagePost } from "../api/types";
import { formatPostDate } from "../logic/formats";
import { championshipItems, newsItems, postKey, summaryLine, type LabelledPost } from "../logic/posts";

interface Props {
  title: string;
  badge?: string;
  items: LabelledPost[];
  loading?: boolean;
  loadingMessage?: string;
  emptyMessage?: string;
}

export function CommunityPanel({
  title,
  badge = "Official",
  items,
  loading = false,
  loadingMessage = "불러오는 중입니다",
  emptyMessage = "표시할 항목이 없습니다",
}: Props) {
  return (
    <section class="lk-vexa-community-panel">
      <header class="lk-vexa-community-header">
        <h2>{title}</h2>
        <span class="lk-vexa-community-badge">{badge}</span>
      </header>
      {loading ? (
        <p class="lk-vexa-community-empty">{loadingMessage}</p>
      ) : items.length === 0 ? (
        <p class="lk-vexa-community-empty">{emptyMessage}</p>
      ) : (
        <ul class="lk-vexa-community-list">
          {items.map((item) => {
            const summary = summaryLine(item.summary);
            return (
              <li key={postKey(item)}>
                <button
                  type="button"
                  class="lk-vexa-community-item"
                  onClick={() => item.url && openExternalQuietly(item.url)}
                >
                  <span class="lk-vexa-community-item-meta">
                    {item.label && <strong>{item.label}</strong>}
                    <time>{formatPostDate(item.publishedAt)}</time>
                  </span>
                  <span class="lk-vexa-community-item-title" title={item.title}>
                    {item.title}
                  </span>
                  {summary && <span class="lk-vexa-community-item-summary">{summary}</span>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export function NewsPanel({
  notices,
  updates,
  loading,
}: {
  notices: HomepagePost[];
  updates: HomepagePost[];
  loading: boolean;
}) {
  return (
    <CommunityPanel
      title="커뮤니티 소식"
      badge="Official"
      items={newsItems(notices ?? [], updates ?? [])}
      loading={loading}
      loadingMessage="공지사항을 불러오는 중입니다"
      emptyMessage="표시할 공지사항이 없습니다"
    />
  );
}

export function ChampionshipPanel({ items, loading }: { items: HomepagePost[] | null | undefined; loading: boolean }) {
  return (
    <CommunityPanel
      title="대회 개최"
      badge="Championship"
      items={championshipItems(items)}
      loading={loading}
      loadingMessage="대회 소식을 불러오는 중입니다"
      emptyMessage="표시할 대회 소식이 없습니다"
    />
  );
}
