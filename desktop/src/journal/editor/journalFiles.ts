import { apiClient } from "../../foundation/service";
import { ServiceFiles } from "../../kit/fileLoader";

/** The journal's captures as local addresses, shared by every view that shows one. */
export const journalFiles = new ServiceFiles(apiClient);
