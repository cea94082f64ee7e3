// What the replays of saved sets and projects share: the recipes sent in
// turn, and a refused step named in its message. A step that makes nothing
// leaves the page on the table the processor holds, so it stays usable.
import { set, type PageCtx } from "./pageStore";
import { isFailure, isOk } from "../native/backend";
import { readColumns } from "./replies";
import { lookedUp, mark, show, showLookedUpMarked } from "./messages";
import { sendNewColumn } from "./flows";
import { deletesRows } from "../model/recipes";
import type { Recipe } from "../model/filtersState";

export interface RecipesReplayed {
  /** False when the replay ends here: an empty reply, or a refusal where refusals stop it. */
  goOn: boolean;
  /** Columns the recipes were to make and did not: a selection replayed after them leaves these out. */
  missing: string[];
}

/**
 * Sends the recipes in order. One whose condition is a clean filter is not
 * sent (it would delete rows). One that adds no column is named, and the
 * column list becomes the processor's. A refusal ends the replay when
 * stopOnRefusal is set (shown as it came), else it too is named and passed over.
 */
export async function replayRecipes(
  ctx: PageCtx,
  recipes: Recipe[],
  opts: { stopOnRefusal: boolean },
): Promise<RecipesReplayed> {
  const missing: string[] = [];
  const notMade = (column: string, text: string, why?: unknown): void => {
    missing.push(column);
    show(ctx, `${text}: ${column}${why === undefined ? "" : ` (${lookedUp(ctx, why)})`} ${mark(ctx)}`);
  };
  for (const recipe of recipes) {
    const column = String(recipe.column ?? "");
    if (deletesRows(recipe)) {
      notMade(column, ctx.t("message.recipeSkipped"));
      continue;
    }
    const reply = await sendNewColumn(ctx, recipe);
    if (reply === undefined) return { goOn: false, missing };
    if (reply instanceof Error || isFailure(reply)) {
      if (opts.stopOnRefusal) {
        showLookedUpMarked(ctx, reply.message);
        return { goOn: false, missing };
      }
      notMade(column, ctx.t("message.recipeNotAdded"), reply.message);
      continue;
    }
    const columns = isOk(reply) ? readColumns(reply, "all_cols") : null;
    if (!columns) continue;
    set(ctx, { columns });
    if (!columns.includes(column)) notMade(column, ctx.t("message.recipeNotAdded"));
  }
  // The recipe list holds what the table was given, so a set saved again does not carry these.
  if (missing.length > 0) set(ctx, (s) => ({ recipes: s.recipes.filter((r) => !missing.includes(r.column)) }));
  return { goOn: true, missing };
}
