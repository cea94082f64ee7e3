// Showing where a file lives: the file manager opens on the file's folder.
import { shellOpen } from "../native/shell";
import { parentFolder } from "../base/paths";

/** Opens the folder that holds the path (never the file itself); nothing without a folder. */
export async function openFolderOf(path: string): Promise<void> {
  const folder = parentFolder(path);
  if (folder === "") return;
  try {
    await shellOpen(folder);
  } catch (e) {
    console.error("open folder:", e);
  }
}
