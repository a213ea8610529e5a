export { AccountAvatar } from "./AccountAvatar";
export { accountSession } from "./account";
export type { AccountState } from "./accountSession";
export { Gate } from "./Gate";
export { useAccount } from "./useAccount";
export type { Way } from "./userRecord";
