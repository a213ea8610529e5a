// The old profiles (v0) the paper clip lists to join one to a message: the Strategies module's
// own records and call.
export { listProfiles, type ProfileSummary } from "../strategies";

/** The service keeps old profiles: the paper clip lists them to join one. */
export const oldProfilesServed = true;
