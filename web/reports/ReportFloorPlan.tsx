import { dotsOnPage } from "./reportModel";
import type { PlanPhotoEntry } from "./reportModel";

export interface ReportFloorPlanProps {
  /** Page images as data URLs. */
  pages: string[];
  /** Placed photos in dot order: a photo's dot number is its position here plus one. */
  photos: PlanPhotoEntry[];
}

/** The plan pages that carry placed photos, each with its numbered dots and their legend. */
export function ReportFloorPlan({ pages, photos }: ReportFloorPlanProps) {
  if (pages.length === 0 || photos.length === 0) return null;
  return (
    <>
      {pages.map((page, pageIndex) => {
        const onPage = dotsOnPage(photos, pageIndex);
        if (onPage.length === 0) return null;
        const pageNumber = pageIndex + 1;
        return (
          <section className="report-floor-plan" key={pageIndex}>
            <h3>
              Emplacement des photos sur le plan{pages.length > 1 ? ` · page ${pageNumber}` : ""}
            </h3>
            <div className="report-plan-image">
              <img src={page} alt={`Plan avec emplacement des photos, page ${pageNumber}`} />
              {onPage.map(({ photo, dot }) => (
                <span
                  className="plan-dot"
                  key={dot}
                  style={{ left: `${photo.planPosition!.x * 100}%`, top: `${photo.planPosition!.y * 100}%` }}
                >
                  {dot}
                </span>
              ))}
            </div>
            <ol>
              {onPage.map(({ label, dot }) => (
                <li key={dot}>
                  {dot}. {label}
                </li>
              ))}
            </ol>
          </section>
        );
      })}
    </>
  );
}
