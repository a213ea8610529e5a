import { byteSize } from "../kit/formats/byteSize";
import type { AgentFile } from "./agentRecords";
import { FileChip } from "./Composer";

type Props = {
  chosen: readonly AgentFile[];
  uploading: readonly { key: number; name: string }[];
  onRemove: (fileId: string) => void;
};

/** The files picked for the next message, then those still uploading. */
export function FileChips({ chosen, uploading, onRemove }: Props) {
  return (
    <>
      {chosen.map((file) => (
        <FileChip
          key={file.id}
          name={file.name}
          detail={byteSize(file.size)}
          onRemove={() => onRemove(file.id)}
        />
      ))}
      {uploading.map((item) => (
        <FileChip key={`up-${item.key}`} name={item.name} detail="ajout…" />
      ))}
    </>
  );
}
