// DuckDB yardstick for the side-by-side benchmark: one step per process, so the
// peak memory printed is that step's process (load included where the step
// needs a table). Prints "seconds <s>" and "peak_mib <m>".
import { DuckDBInstance } from "@duckdb/node-api";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [step, csv, work] = process.argv.slice(2);
if (!step || !csv || !work) {
  console.error("usage: yardstick.mjs <load|load_group|group|filter|save_csv|parquet_write|parquet_read> <csv> <work dir>");
  process.exit(2);
}
const db = await DuckDBInstance.create(":memory:", { threads: String(os.cpus().length) });
const con = await db.connect();
const quoted = (p) => `'${p.replaceAll("'", "''")}'`;
const parquet = path.join(work, "orders_duckdb.parquet");
const timed = async (sql) => {
  const t0 = performance.now();
  await con.run(sql);
  return (performance.now() - t0) / 1000;
};
const group = () =>
  con.run(
    "CREATE TABLE g AS SELECT city, category, sum(amount), avg(unit_price), count(order_id), count(DISTINCT customer) FROM t GROUP BY city, category",
  );
const load = () => timed(`CREATE TABLE t AS SELECT * FROM read_csv(${quoted(csv)})`);

let secs;
if (step === "load") {
  secs = await load();
} else if (step === "load_group") {
  const t0 = performance.now();
  await load();
  await group();
  secs = (performance.now() - t0) / 1000;
} else if (step === "group") {
  await load();
  const t0 = performance.now();
  await group();
  secs = (performance.now() - t0) / 1000;
} else if (step === "filter") {
  await load();
  secs = await timed("CREATE TABLE f AS SELECT * FROM t WHERE amount > 1000");
} else if (step === "save_csv") {
  await load();
  secs = await timed(`COPY t TO ${quoted(path.join(work, "orders_duckdb.csv"))} (HEADER)`);
} else if (step === "parquet_write") {
  await load();
  secs = await timed(`COPY t TO ${quoted(parquet)} (FORMAT parquet)`);
} else if (step === "parquet_read") {
  if (!fs.existsSync(parquet)) {
    await load();
    await con.run(`COPY t TO ${quoted(parquet)} (FORMAT parquet)`);
    await con.run("DROP TABLE t");
  }
  secs = await timed(`CREATE TABLE p AS SELECT * FROM read_parquet(${quoted(parquet)})`);
} else {
  console.error(`unknown step ${step}`);
  process.exit(2);
}
console.log(`seconds ${secs.toFixed(3)}`);
console.log(`peak_mib ${(process.resourceUsage().maxRSS / 1024).toFixed(1)}`);
