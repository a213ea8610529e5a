// The Copy module's surface for other modules: the ghost records and calls, the view's record.
export * from "./copyView";
export * from "./ghostCalls";
export * from "./ghostForm";
export * from "./ghostRecords";
