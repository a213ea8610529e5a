// The journal's views another module embeds (the strategy page's journal tab).
export { StrategyJournalTab } from "./StrategyJournalTab";
