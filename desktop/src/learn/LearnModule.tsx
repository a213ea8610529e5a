import type { ModuleProps } from "../foundation/frame/moduleProps";
import { PlaceholderModule } from "../foundation/frame/PlaceholderModule";

/** The course's own chunk, loaded on its first visit; the course itself replaces this page. */
export default function LearnModule(props: ModuleProps) {
  return <PlaceholderModule {...props} />;
}
