import type { ModuleId } from "../moduleIds";
import type { Navigate, OpenRequest } from "./navigation";

/** What the frame gives every module page. */
export interface ModuleProps {
  /** Kept-alive modules: whether this one is the page shown. Others are shown whenever mounted. */
  readonly active: boolean;
  /** The module's last open request; act when its sequence number changes. */
  readonly open: OpenRequest | null;
  readonly navigate: Navigate;
  readonly report: (item: string | null, followed: boolean) => void;
  readonly id: ModuleId;
}
