import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { apiPath } from "../foundation/apiPath";
import { field, isPlainObject } from "../foundation/readers";
import { listOf, orNull } from "../foundation/recordReaders";
import {
  type AnalysisJob,
  type CopyWallet,
  type Follow,
  isWalletAddress,
  readAnalyzeAnswer,
  readFiche,
  readFollow,
  readTraderDetail,
  readTraderName,
  readTrendingList,
  type TraderDetail,
  type TraderFiche,
  type TraderName,
  type TraderSource,
  type TrendingList,
  type TrendingPeriod,
} from "./traderRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

/** A wallet address checked and lower-cased before any request. */
export function checkedAddress(address: string): string {
  if (!isWalletAddress(address)) throw new ApiError("Adresse de wallet invalide.", null);
  return address.toLowerCase();
}

const TRADER_ID = /^[A-Za-z0-9]{4,40}$/;
export function checkedTraderId(id: string): string {
  if (isWalletAddress(id)) return id.toLowerCase();
  if (!TRADER_ID.test(id)) throw new ApiError("Identifiant de trader invalide.", null);
  return id;
}

function walletQuery(wallet: CopyWallet | null): string {
  return wallet ? `&capital=${wallet.capital}&maxLeverage=${wallet.maxLeverage}` : "";
}

export async function readTrending(
  client: Client,
  source: TraderSource,
  period: TrendingPeriod,
  wallet: CopyWallet | null,
  signal?: AbortSignal,
): Promise<TrendingList> {
  const body = await client.getJson(
    `/api/traders/trending?source=${source}&period=${period}${walletQuery(wallet)}`,
    signal,
  );
  return readTrendingList(body);
}

export async function startAnalysis(
  client: Client,
  source: TraderSource,
  period: TrendingPeriod,
  how: { more?: boolean; fresh?: boolean },
  signal?: AbortSignal,
): Promise<AnalysisJob> {
  const body = await client.sendJson(
    "POST",
    "/api/traders/trending/analyze",
    { source, period, more: how.more ?? false, fresh: how.fresh ?? false },
    signal,
  );
  return readAnalyzeAnswer(body);
}

export async function readDetail(
  client: Client,
  source: TraderSource,
  address: string,
  period: TrendingPeriod,
  wallet: CopyWallet | null,
  signal?: AbortSignal,
): Promise<TraderDetail> {
  const a = checkedAddress(address);
  const body = await client.getJson(
    `${apiPath`/api/traders/${a}`}?source=${source}&period=${period}${walletQuery(wallet)}`,
    signal,
  );
  return readTraderDetail(body);
}

export async function reanalyse(
  client: Client,
  source: TraderSource,
  address: string,
  period: TrendingPeriod,
  wallet: CopyWallet | null,
  readPast: boolean,
  signal?: AbortSignal,
): Promise<TraderDetail> {
  const a = checkedAddress(address);
  const body = await client.sendJson(
    "POST",
    apiPath`/api/traders/${a}/analyze`,
    { source, period, ...(wallet ?? {}), ...(readPast ? { readPast: true } : {}) },
    signal,
  );
  return readTraderDetail(body);
}

/** The fiche, or the service's refusal told apart from other failures. */
export type FicheAnswer = { fiche: TraderFiche } | { refused: string };

export async function writeFiche(
  client: Client,
  source: TraderSource,
  address: string,
  period: TrendingPeriod,
  signal?: AbortSignal,
): Promise<FicheAnswer> {
  const a = checkedAddress(address);
  try {
    const body = await client.sendJson(
      "POST",
      apiPath`/api/traders/${a}/fiche`,
      { source, period },
      signal,
    );
    return { fiche: readFiche(field(body, "fiche")) };
  } catch (error) {
    if (error instanceof ApiError && isPlainObject(error.body) && error.body.refused === true) {
      return { refused: error.message };
    }
    throw error;
  }
}

export async function readFollows(client: Client, signal?: AbortSignal): Promise<Follow[]> {
  const body = await client.getJson("/api/traders/follows", signal);
  return listOf(readFollow)(field(body, "follows"));
}

export async function setFollowing(
  client: Client,
  source: TraderSource,
  address: string,
  following: boolean,
  signal?: AbortSignal,
): Promise<{ following: boolean; follow: Follow | null }> {
  const a = checkedAddress(address);
  const body = await client.sendJson(
    "PUT",
    apiPath`/api/traders/follows/${a}`,
    { source, following },
    signal,
  );
  return {
    following: field(body, "following") === true,
    follow: orNull(readFollow)(field(body, "follow")),
  };
}

export async function readNames(client: Client, signal?: AbortSignal): Promise<TraderName[]> {
  const body = await client.getJson("/api/traders/names", signal);
  return listOf(readTraderName)(field(body, "names"));
}

export async function putName(
  client: Client,
  source: TraderSource,
  id: string,
  name: string | null,
): Promise<TraderName | null> {
  const body = await client.sendJson("PUT", "/api/traders/names", {
    source,
    id: checkedTraderId(id),
    name,
  });
  return orNull(readTraderName)(field(body, "name"));
}
