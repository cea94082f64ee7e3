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

/**
 * The file name in a path the processor reports: the text after its last "/",
 * the one separator of the platform's paths, so a "\\" stays part of the name.
 */
export const reportedFileName = (path: string): string => path.slice(path.lastIndexOf("/") + 1);

/** The last component without its extension (a leading dot is part of the name). */
export function baseName(path: string): string {
  const name = lastComponent(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The base name, or "file" when that leaves nothing. */
export const fileStem = (path: string): string => baseName(path) || "file";

/** The path with its last component replaced, so the result lands in the same folder. */
export const besidePath = (path: string, fileName: string): string => path.slice(0, lastSeparator(path) + 1) + fileName;

/** The text after the last "." of the path, lower-cased ("" without a dot). */
export function lowerExtension(path: string): string {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? "" : path.slice(dot + 1).toLowerCase();
}

export const isProjectPath = (path: string): boolean => path.toLowerCase().endsWith(".tvl");
