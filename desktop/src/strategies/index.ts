export { issuePlace } from "./issuePlace";
export { foldText } from "./library/libraryList";
export { StrategiesPage } from "./page";
export { listProfiles } from "./profiles/profileCalls";
export type { ProfileSummary } from "./profiles/profileRecords";
export {
  createStrategy,
  listStrategies,
  listTemplates,
  readStrategy,
  readStrategyVersion,
  uploadStrategyFile,
} from "./strategyCalls";
export type {
  AgentFileKind,
  PointStatus,
  StrategyType,
  TurnStatus,
  VersionStatus,
} from "./strategyEnums";
export {
  agentEventKind,
  agentFileKind,
  POINT_STATUSES,
  pointStatus,
  strategyTypeOrNull,
  turnStatus,
  versionStatus,
} from "./strategyEnums";
export { agentFileJson, agentStateJson, detailJson, summaryJson } from "./strategyFixtures";
export {
  fileKindLabel,
  pointStatusGroup,
  pointStatusLabel,
  strategyTypeDescription,
  strategyTypeName,
} from "./strategyLabels";
export type { RulesTemplate, StrategySummary } from "./strategyRecords";
export { readStrategySummary } from "./strategyRecords";
export { stateLabel, strategyState } from "./strategyState";
