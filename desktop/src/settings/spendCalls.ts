import type { ApiClient } from "../foundation/apiClient";
import { decodeSpend, type Spend } from "./spendRecords";

export async function readSpend(client: ApiClient, signal?: AbortSignal): Promise<Spend> {
  return decodeSpend(await client.getJson("/api/ai/usage", signal));
}
