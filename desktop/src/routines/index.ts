export * from "./reportWatcher";
export * from "./routineCalls";
export * from "./routineRecords";
