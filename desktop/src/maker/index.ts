export type { AgentFile, AgentState, StrategyPoint } from "./agentRecords";
export { readAgentFile, readAgentState } from "./agentRecords";
export { blockingTexts, readConversation } from "./makerCalls";
export { MakerPage } from "./page";
