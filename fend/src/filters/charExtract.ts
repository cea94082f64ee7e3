// The check of a "char extract" value: comma-separated rules "keyword:count",
// e.g. "first:5, last:2". Korean keywords are accepted and sent in English.

export type CharExtractResult =
  | { isValid: true; keyword: string; number: number }
  | { isValid: false; errorKey: string };

const KOREAN: Record<string, string> = {
  시작: "start",
  처음: "first",
  왼쪽: "left",
  끝: "last",
  마지막: "last",
  오른쪽: "right",
};

const KEYWORDS = new Set(["start", "begin", "first", "left", "end", "last", "right"]);
const COUNT = /^-?[0-9]+$/;
const INVALID = { isValid: false as const, errorKey: "message.CharacterExtractInvalid" };

/** keyword holds the whole normalised text; number is the first rule's count. */
export function validateCharExtract(text: string): CharExtractResult {
  const trimmed = text.trim();
  if (trimmed === "") return { isValid: false, errorKey: "message.EnterValue" };
  const parts = trimmed.split(",").map((p) => p.trim()).filter((p) => p !== "");
  if (parts.length === 0) return INVALID;
  const rules: string[] = [];
  const counts: string[] = [];
  for (const part of parts) {
    const pieces = part.split(":");
    if (pieces.length !== 2) return INVALID;
    const word = pieces[0].trim().toLowerCase();
    const keyword = KOREAN[word] ?? word;
    const count = pieces[1].trim();
    if (!KEYWORDS.has(keyword) || !COUNT.test(count)) return INVALID;
    rules.push(`${keyword}:${count}`);
    counts.push(count);
  }
  return { isValid: true, keyword: rules.join(", "), number: Number(counts[0]) };
}
