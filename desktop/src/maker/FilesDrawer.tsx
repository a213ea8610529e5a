import type { ComponentProps } from "react";
import { Dialog } from "../kit/Dialog";
import { FilesTab } from "../strategies/views";

type Props = {
  strategyId: string;
  conversation: ComponentProps<typeof FilesTab>["conversation"];
  request: { fileId: string; page: number | null };
  onClose: () => void;
};

/** The strategy's files over the workshop, opened on the one a message or the sheet points to. */
export function FilesDrawer({ strategyId, conversation, request, onClose }: Props) {
  return (
    <Dialog
      title="Fichiers de la stratégie"
      size="wide"
      onClose={onClose}
      footer={
        <button type="button" className="kit-button" onClick={onClose}>
          Fermer les fichiers
        </button>
      }
    >
      <FilesTab
        strategyId={strategyId}
        conversation={conversation}
        request={request}
        onOpenMaker={onClose}
      />
    </Dialog>
  );
}
