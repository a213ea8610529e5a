import type { ApiClient } from "../foundation/apiClient";
import {
  readAgenda,
  readBoard,
  readDexBoards,
  readMovers,
  readNews,
  readQuotes,
  readSummaryState,
} from "./dailyRecords";

type Client = Pick<ApiClient, "getJson" | "sendJson">;

export const readQuotesCall = async (c: Client, signal?: AbortSignal) =>
  readQuotes(await c.getJson("/api/daily/quotes", signal));
export const saveWatchlist = async (c: Client, coins: readonly string[], signal?: AbortSignal) =>
  readQuotes(await c.sendJson("PUT", "/api/daily/watchlist", { coins }, signal));
export const readBoardCall = async (c: Client, signal?: AbortSignal) =>
  readBoard(await c.getJson("/api/daily/board", signal));
export const readDexBoardsCall = async (c: Client, signal?: AbortSignal) =>
  readDexBoards(await c.getJson("/api/daily/board/dexes", signal));
export const readMoversCall = async (c: Client, signal?: AbortSignal) =>
  readMovers(await c.getJson("/api/daily/movers", signal));
export const readAgendaCall = async (c: Client, signal?: AbortSignal) =>
  readAgenda(await c.getJson("/api/daily/agenda", signal));
export const readNewsCall = async (c: Client, signal?: AbortSignal) =>
  readNews(await c.getJson("/api/daily/news", signal));
export const readSummaryCall = async (c: Client, signal?: AbortSignal) =>
  readSummaryState(await c.getJson("/api/daily/summary", signal));
export const requestSummary = async (c: Client, signal?: AbortSignal) =>
  readSummaryState(await c.sendJson("POST", "/api/daily/summary", {}, signal));
