import type { ReactNode } from "react";
import type { ApiClient } from "../foundation/apiClient";
import type { AccountState, PhoneOpener } from "./accountSession";
import { DeletionBanner } from "./screens/DeletionBanner";
import { OpeningScreen } from "./screens/OpeningScreen";
import { OtherAccountScreen } from "./screens/OtherAccountScreen";
import { SignInForm } from "./screens/SignInForm";
import { useAccount, useCancelledDeletion } from "./useAccount";
import { useComputerClaim } from "./useComputerClaim";

type Props = {
  client: ApiClient;
  /** Preview without service: one computer belongs to the first account that signs in. */
  claimComputer: boolean;
  inShell: boolean;
  /** Inside the phone frame, with its provider-page opener in the native application. */
  phone?: boolean;
  opener?: PhoneOpener;
  children: ReactNode;
};

/** Nothing of the interface shows without an account once the auth project is configured. */
export function Gate({ client, claimComputer, inShell, phone, opener, children }: Props) {
  const account = useAccount();
  if (account.status === "unconfigured") return children;
  if (account.status === "loading") return <OpeningScreen />;
  if (account.status === "signed-out")
    return (
      <SignInForm
        notice={account.notice}
        inShell={inShell}
        {...(phone ? { phone } : {})}
        {...(opener ? { opener } : {})}
      />
    );
  if (claimComputer) {
    return (
      <ClaimedFrame client={client} account={account}>
        {children}
      </ClaimedFrame>
    );
  }
  return <SignedInFrame>{children}</SignedInFrame>;
}

function ClaimedFrame({
  client,
  account,
  children,
}: {
  client: ApiClient;
  account: Extract<AccountState, { status: "signed-in" }>;
  children: ReactNode;
}) {
  const claim = useComputerClaim(client, account.user);
  if (claim.kind === "checking") return <OpeningScreen />;
  if (claim.kind === "other") return <OtherAccountScreen ownerEmail={claim.ownerEmail} />;
  return <SignedInFrame>{children}</SignedInFrame>;
}

function SignedInFrame({ children }: { children: ReactNode }) {
  const cancelledAt = useCancelledDeletion();
  return (
    <>
      {cancelledAt !== null ? <DeletionBanner requestedAt={cancelledAt} /> : null}
      {children}
    </>
  );
}
