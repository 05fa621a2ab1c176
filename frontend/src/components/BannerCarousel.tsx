import { useEffect, useState } from "preact/hooks";
import { openExternalQuietly } from "../api/launcher";
import type { HomepageBanner } from "../api/types";
import { bannerTarget, wrapIndex } from "../logic/carousel";

export const BANNER_INTERVAL_MS = 6000;

interface Props {
  slides: HomepageBanner[];
  homepageUrl: string;
  loading?: boolean;
  class?: string;
}

export function BannerCarousel({ slides, homepageUrl, loading = false, class: extraClass }: Props) {
  const [currentIndex, setCurrentIndex] = useState(0);
  const [failedImages, setFailedImages] = useState<ReadonlySet<string>>(new Set());
  const visible = slides.filter((slide) => !failedImages.has(slide.imageUrl));
  const count = visible.length;
  const current = currentIndex >= count ? 0 : currentIndex;

  useEffect(() => {
    if (currentIndex >= count && currentIndex !== 0) setCurrentIndex(0);
  }, [currentIndex, count]);

  useEffect(() => {
    if (count <= 1) return;
    const timer = setInterval(() => setCurrentIndex((index) => (index + 1) % count), BANNER_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [count]);

  const moveTo = (index: number) => {
    const next = wrapIndex(index, count);
    if (next !== null) setCurrentIndex(next);
  };
  const markFailed = (url: string) => setFailedImages((failed) => new Set([...failed, url]));

  const classes = ["lk-vexa-banner-carousel", "news-block", extraClass].filter(Boolean).join(" ");
  return (
    <div class={classes}>
      <div class="lk-vexa-banner-viewport">
        {loading ? (
          <p class="lk-vexa-banner-empty">배너를 불러오는 중입니다</p>
        ) : count === 0 ? (
          <p class="lk-vexa-banner-empty">표시할 배너가 없습니다</p>
        ) : (
          visible.map((slide, index) => {
            const isCurrent = index === current;
            return (
              <button
                key={`${slide.bannerId}-${index}`}
                type="button"
                class={isCurrent ? "lk-vexa-banner-slide active" : "lk-vexa-banner-slide"}
                tabIndex={isCurrent ? 0 : -1}
                aria-hidden={!isCurrent}
                inert={!isCurrent}
                onClick={() => {
                  const target = bannerTarget(slide.clickUrl, homepageUrl);
                  if (target) openExternalQuietly(target);
                }}
              >
                <img
                  src={slide.imageUrl}
                  alt={slide.title || `banner-${index + 1}`}
                  draggable={false}
                  onError={() => markFailed(slide.imageUrl)}
                />
              </button>
            );
          })
        )}
        {!loading && count > 1 && (
          <>
            <button
              type="button"
              class="lk-vexa-banner-nav lk-vexa-banner-nav-prev"
              aria-label="Previous banner"
              onClick={() => moveTo(current - 1)}
            >
              {"<"}
            </button>
            <button
              type="button"
              class="lk-vexa-banner-nav lk-vexa-banner-nav-next"
              aria-label="Next banner"
              onClick={() => moveTo(current + 1)}
            >
              {">"}
            </button>
            <div class="lk-vexa-banner-dots">
              {visible.map((slide, index) => (
                <button
                  key={`dot-${slide.bannerId}-${index}`}
                  type="button"
                  class={index === current ? "lk-vexa-banner-dot active" : "lk-vexa-banner-dot"}
                  aria-label={`Banner ${index + 1}`}
                  onClick={() => moveTo(index)}
                />
              ))}
            </div>
          </>
        )}
      </div>
    </div>
  );
}
