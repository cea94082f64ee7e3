// Path texts as the page handles them: file URLs from drops and dialogs, and
// the folder, name and extension parts of a master path (either separator).

/** A file URL's decoded path (without the slash before a drive letter); any other text unchanged. */
export function fileUrlToPath(text: string): string {
  if (!text.startsWith("file://")) return text;
  try {
    const path = decodeURIComponent(new URL(text).pathname);
    return /^\/[A-Za-z]:/.test(path) ? path.slice(1) : path;
  } catch {
    return text;
  }
}

const lastSeparator = (path: string): number => Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));

/** The part before the last separator; "" when there is none or it comes first. */
export function parentFolder(path: string): string {
  const p = fileUrlToPath(path);
  const i = lastSeparator(p);
  return i <= 0 ? "" : p.slice(0, i);
}

/** The text after the last separator (the whole text without one). */
export const lastComponent = (path: string): string => path.slice(lastSeparator(path) + 1);

/** The last component without its extension, or "file" when that leaves nothing. */
export function fileStem(path: string): string {
  const name = lastComponent(path);
  const dot = name.lastIndexOf(".");
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return stem === "" ? "file" : stem;
}

/** The text after the last "." of the path, lower-cased ("" without a dot). */
export function lowerExtension(path: string): string {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? "" : path.slice(dot + 1).toLowerCase();
}

export const isProjectPath = (path: string): boolean => path.toLowerCase().endsWith(".tvl");
