// A column picker's value. "Nothing chosen" is null, never a text: a column
// may be called anything, "None" included.
export type ColumnChoice = string | null;

/** Picks the chosen name, or null. */
export const isChosen = (c: ColumnChoice | undefined): c is string => typeof c === "string";

// A <select> carries texts only. Every name travels behind one mark, so the
// empty option value can only mean "nothing chosen".
const MARK = "=";

export const NOTHING_OPTION = "";

export const choiceOption = (c: ColumnChoice): string => (c === null ? NOTHING_OPTION : MARK + c);

export const choiceOf = (option: string): ColumnChoice => (option.startsWith(MARK) ? option.slice(MARK.length) : null);
