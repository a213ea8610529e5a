import { type ComponentType, Suspense } from "react";
import { SkeletonCard } from "../../kit/Skeleton";
import type { ModuleId } from "../moduleIds";
import { moduleEntry } from "./moduleCatalogue";
import type { ModuleProps } from "./moduleProps";
import { PageBar } from "./PageBar";

type Props = Omit<ModuleProps, "id"> & {
  id: ModuleId;
  kept: boolean;
  page: ComponentType<ModuleProps>;
};

/** One module's page: the page bar where its layout asks for one, and its view once its chunk is in. */
export function ModulePane({ id, kept, active, page: Page, ...props }: Props) {
  const entry = moduleEntry(id);
  return (
    <section
      className={`frame-pane frame-pane--${entry.layout}${kept ? " frame-pane--kept" : " frame-pane--rise"}`}
      hidden={!active}
      aria-label={entry.label}
    >
      {entry.layout !== "own-head" ? <PageBar label={entry.label} /> : null}
      <Suspense
        fallback={
          <div className="frame-pane__loading">
            <SkeletonCard />
            {id === "learn" ? (
              <span role="status" className="visually-hidden">
                Chargement du cours…
              </span>
            ) : null}
          </div>
        }
      >
        <Page id={id} active={active} {...props} />
      </Suspense>
    </section>
  );
}
