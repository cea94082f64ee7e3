// Manual texts that stay English in every language: operator labels that match
// what the filter menus show, and a few cards written once.

export const EXAMPLE_LABEL = "Example:";

export const numberFilterItems = [
  { label: "= Equals", key: "equals" },
  { label: "< Less Than", key: "lessThan" },
  { label: "<= Less Than or Equals", key: "lessThanOrEquals" },
  { label: "> Greater Than", key: "greaterThan" },
  { label: ">= Greater or Equals", key: "greaterOrEquals" },
  { label: "!= Not Equals", key: "notEquals" },
] as const;

export const mathItem = {
  label: "Math",
  text: "recomputes every number of the column with a short expression; the result is rounded to four decimals, and cells without a number stay as they are.",
  examples: ["*2 doubles", "/4 divides by four", "+100 adds 100", "-5 subtracts 5", "mod 2 gives the remainder after dividing by 2", "round(2) rounds to 2 decimals", "sqrt takes the square root"],
};

export const dateCard = {
  title: "Date filters",
  text: "Date columns offer the six comparisons = equals, != not equals, < less than, <= less than or equals, > greater than and >= greater or equals. Give the value as a date text (2024-01-31, 31.01.2024 or 01/31/2024). Cells may hold date texts or date serial numbers (days counted from 1 January of year 1); with a date value both are compared as dates.",
  example: "< less than 2024-01-01 keeps the rows dated before 2024.",
};

export const booleanCard = {
  title: "Boolean filters",
  text: "Columns of true and false values: is in true keeps the rows that equal true, not in true keeps the rows that do not (false or empty); use false the same way.",
  example: "Paid, is in, true keeps the paid rows.",
};

export const deleteAllIfDuplicatesItem = {
  label: "Delete All If Duplicates",
  text: "removes every row whose value occurs more than once in the column, the first occurrence included; only values that occur once remain.",
  example: "A, B, A, C keeps B and C.",
};

export const cleaningLabels = {
  deleteDuplicates: "Delete Duplicates",
  deleteEmpty: "Delete Empty Cells",
  deleteNonEmpty: "Delete Non-Empty Cells",
};

export const method6 = {
  title: "Calculate from columns",
  text: "Choose EXISTING COLUMNS, then Calculate, and click numeric (or date) columns in order; choose +, -, * or / between neighbours. The values are combined from left to right.",
  examples: ["Price * Quantity gives the amount of each row.", "Sales - Costs + Bonus gives (Sales - Costs) + Bonus."],
  note: "Division by zero and invalid values give an empty cell. Whole-number results are stored as integers, other results rounded to 10 decimal places.",
};
