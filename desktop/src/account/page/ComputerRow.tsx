import { apiClient } from "../../foundation/service";
import { usePoll } from "../../kit/poller";
import { SettingRow, StateChip } from "../../kit/SettingRow";
import { accountDate } from "../accountDate";
import { claimComputer } from "../computerClaim";

/** The computer's owner, in the preview without service: claimed when the row is shown. */
export function ComputerRow({ user }: { user: { id: string; email: string } }) {
  const claim = usePoll(`account-computer:${user.id}`, {
    read: (signal) => claimComputer(apiClient, user, signal),
    next: () => null,
    retry: false,
  });
  let value: React.ReactNode;
  if (claim.value?.result === "owned")
    value = `À toi depuis le ${accountDate(claim.value.claimedAt)}`;
  else if (claim.value?.result === "other")
    value = <StateChip state="warn" text="À un autre compte" title={claim.value.message} />;
  else if (claim.error !== null && !claim.reading) value = "Le moteur ne répond pas";
  else value = "Vérification…";
  return (
    <SettingRow
      label="Ce poste"
      help="Le premier compte qui s'y connecte le garde : le moteur range ses données dans son dossier, sur ce poste, et un autre compte n'y entre pas tant qu'il ne l'a pas libéré."
    >
      {value}
    </SettingRow>
  );
}
