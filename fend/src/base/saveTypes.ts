// The file types the view and the quick save can be written as.
export type SaveType = "csv" | "tsv" | "txt" | "xlsx" | "tvl";
export const SAVE_TYPES: SaveType[] = ["csv", "tsv", "txt", "xlsx", "tvl"];
