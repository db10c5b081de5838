// The document layer of the page: records, defaults, merge, calibration, store and backup.

export * from "./records";
export * from "./ids";
export * from "./vocabulary";
export * from "./defaults";
export * from "./readers";
export * from "./calibration";
export * from "./merge";
export * from "./store";
export * from "./backup";
export * from "./dates";
