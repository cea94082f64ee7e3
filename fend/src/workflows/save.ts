// Saving what the page shows: the view's table beside the master file, or
// the whole work as a project.
import { readSavedPath } from "../session/replies";
import { get, type PageCtx } from "../session/pageStore";
import { isFailure, isOk } from "../native/backend";
import { show, showLookedUp, showLookedUpMarked } from "../session/messages";
import { saveCurrentFileRequest } from "../model/requests";
import { fileStem, reportedFileName } from "../base/paths";
import { saveProject } from "./project";

export async function saveView(ctx: PageCtx): Promise<void> {
  const s = get(ctx);
  const path = s.masterPath;
  if (!path) return;
  const name = s.saveName !== "" ? s.saveName : `${fileStem(path)}_flt`;
  if (s.saveType === "tvl") {
    await saveProject(ctx, `${name}.tvl`);
    return;
  }
  // An empty view (the Grouped view after a header-row change) has nothing to write.
  if ((s.preview?.columns?.length ?? 0) === 0) {
    showLookedUpMarked(ctx, "nothingToSave");
    return;
  }
  const reply = await ctx.gateway.send(saveCurrentFileRequest(path, `${name}.${s.saveType}`, s.previewView));
  if (!reply) return;
  if (isFailure(reply)) {
    showLookedUp(ctx, reply.message);
    return;
  }
  if (!isOk(reply)) return;
  const saved = readSavedPath(reply);
  show(ctx, `${ctx.t("message.fileSavedAs")}: ${reportedFileName(saved) || saved}`);
}
