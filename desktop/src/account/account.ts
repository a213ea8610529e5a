import { AccountSession } from "./accountSession";
import { createAuthClient } from "./authClient";
import { checkProject } from "./project/projectCheck";
import { projectSettings } from "./project/projectSettings";

/** The interface's one account session. */
export const accountSession = new AccountSession(checkProject(projectSettings), createAuthClient);
