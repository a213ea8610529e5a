// The strategies' views another module embeds, apart from index.ts so that the records and calls
// stay free of the page (the contract tests read them under Node).
export { FilesTab } from "./files/FilesTab";
