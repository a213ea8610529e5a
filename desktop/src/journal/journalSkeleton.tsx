import { SkeletonText } from "../kit/Skeleton";

export function Skeleton({ lines = 1 }: { lines?: number }) {
  return <SkeletonText lines={lines} />;
}
