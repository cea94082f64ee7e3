"""Whole requests of Tavlin next to pandas and DuckDB on the orders csv.

Each row times one piece of work the user waits for, in its own process so the
peak memory is that work's: Tavlin through the request runner (one JSON request
per line), pandas from Debian, DuckDB for Node from bench/duckdb (npm ci there).
A missing peer is skipped. Ratios are Tavlin / peer (below 1: Tavlin faster or
smaller).

Runs on the TAVLIN_BENCH_ROWS file, then on the wide files (2,000 rows x 5,000
columns, 3 rows x 200,000 columns; bench/make_wide_csv.py writes them), then on
the 10,000,000-row file when TAVLIN_BENCH_BIG=1 (about 5 more minutes;
scripts/run-bench.sh writes it). pandas runs only up to 1,000,000 rows, and the
xlsx save only as far as a sheet's 1,048,576 rows reach.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROWS = os.environ.get("TAVLIN_BENCH_ROWS", "1000000")
BIG_ROWS = "10000000"
SIZES = [ROWS] + ([BIG_ROWS] if os.environ.get("TAVLIN_BENCH_BIG") == "1" and ROWS != BIG_ROWS else [])
DATA = os.environ.get("TAVLIN_BENCH_DATA", os.path.join(ROOT, "build-bench", "data"))
PANDAS_MAX_ROWS = 1000000
XLSX_MAX_ROWS = 1048575
RUNNER = os.environ.get("TAVLIN_REQUESTS", os.path.join(ROOT, "build-bench", "tavlin-requests"))
# A comma-separated subset of the steps below, to time one piece of work alone.
STEPS = [s for s in os.environ.get("TAVLIN_BENCH_STEPS", "").split(",") if s]
COLUMNS = ["order_id", "order_code", "customer", "city", "country", "category", "quantity",
           "unit_price", "discount", "amount", "order_date", "ship_date", "delivered", "rating",
           "score", "email", "phone", "comment", "tags", "zip"]

GROUP = {
    "apply_sql_builder": True,
    "group_by": ["city", "category"],
    "result_cols": [
        {"id": "1", "agg": "Sum", "column": "amount", "name": ""},
        {"id": "2", "agg": "Average", "column": "unit_price", "name": ""},
        {"id": "3", "agg": "Count", "column": "order_id", "name": ""},
        {"id": "4", "agg": "Distinct Count", "column": "customer", "name": ""},
    ],
    "conditions": [], "having": [], "order_by": [], "total_column": False, "total_row": False,
}

FILTER = {"apply_filter_set": [{"id": "1", "column": "amount", "name": "> greater than", "value": "1000",
                                "sort": "None"}]}


def save_tvl(tvl):
    return {"save_tvl": tvl, "settings": {"header_row": 0},
            "source_info": {"original_file_name": "orders.csv", "original_file_type": "csv"}}


def tavlin(step, work, name="orders.csv"):
    """Runs the request runner for one step; returns (seconds of the step, peak MiB)."""
    src = os.path.join(work, name)
    tvl = os.path.join(work, "orders_tavlin.tvl")
    requests = []
    if step == "parquet_read":
        if not os.path.exists(tvl):
            tavlin("parquet_write", work)
        requests = [{"open_tvl": tvl}]
    else:
        requests = [{"master_file": src}]
        if step == "load_group":
            requests = [[{"master_file": src}, GROUP]]
        elif step == "load_save_tvl":
            requests = [[{"master_file": src}, save_tvl(tvl)]]
        elif step == "group":
            requests.append(GROUP)
        elif step == "filter":
            requests.append(FILTER)
        elif step == "save_xlsx":
            requests.append({"save_current_file": src, "new_file_name": "orders_tavlin.xlsx",
                             "preview_view": "filtered"})
        elif step == "save_csv":
            requests.append({"save_current_file": src, "new_file_name": "orders_tavlin.csv",
                             "preview_view": "filtered"})
        elif step == "column_info":
            requests.append([{"column_info_curr": c} for c in COLUMNS])
        elif step == "full_preview":
            requests.append({"get_full_preview": True})
        elif step == "parquet_write":
            requests.append(save_tvl(tvl))
    proc = subprocess.Popen([RUNNER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            env={**os.environ, "HOME": work, "XDG_DATA_HOME": work})
    secs = 0.0
    for req in requests:
        # A list is several requests timed together as one step.
        batch = req if isinstance(req, list) else [req]
        t0 = time.perf_counter()
        for one in batch:
            proc.stdin.write(json.dumps(one) + "\n")
            proc.stdin.flush()
            reply = proc.stdout.readline()
            if '"status":"ok"' not in reply.replace(" ", "") and "get_full_preview" not in one:
                print(f"tavlin {step}: {reply[:200]}", file=sys.stderr)
        secs = time.perf_counter() - t0
    proc.stdin.close()
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    return secs, usage.ru_maxrss / 1024


PEER_STEPS = {"load", "group", "filter", "save_csv", "parquet_write", "parquet_read", "load_group"}


def duckdb(step, work, name="orders.csv"):
    node = shutil.which("node")
    script = os.path.join(HERE, "duckdb", "yardstick.mjs")
    if not node or not os.path.isdir(os.path.join(HERE, "duckdb", "node_modules")):
        return None
    out = subprocess.run([node, script, step, os.path.join(work, name), work],
                         capture_output=True, text=True)
    vals = dict(line.split(" ", 1) for line in out.stdout.splitlines() if " " in line)
    if "seconds" not in vals:
        print(f"duckdb {step}: {out.stderr[-300:]}", file=sys.stderr)
        return None
    return float(vals["seconds"]), float(vals["peak_mib"])


PANDAS = {
    "load": "t0=time.perf_counter(); df=pd.read_csv(CSV, low_memory=False); secs=time.perf_counter()-t0",
    "group": ("df=pd.read_csv(CSV, low_memory=False); t0=time.perf_counter(); "
              "df.groupby(['city','category'], sort=False).agg(a=('amount','sum'), b=('unit_price','mean'), "
              "c=('order_id','size'), d=('customer','nunique')); secs=time.perf_counter()-t0"),
    "load_group": ("t0=time.perf_counter(); df=pd.read_csv(CSV, low_memory=False); "
                   "df.groupby(['city','category'], sort=False).agg(a=('amount','sum'), b=('unit_price','mean'), "
                   "c=('order_id','size'), d=('customer','nunique')); secs=time.perf_counter()-t0"),
    "filter": ("df=pd.read_csv(CSV, low_memory=False); t0=time.perf_counter(); "
               "f=df[df['amount'] > 1000]; secs=time.perf_counter()-t0"),
    "save_csv": ("df=pd.read_csv(CSV, low_memory=False); t0=time.perf_counter(); "
                 "df.to_csv(OUT, index=False); secs=time.perf_counter()-t0"),
}


def pandas(step, work, name="orders.csv"):
    code = PANDAS.get(step)
    if code is None:
        return None
    prog = ("import resource, time, sys\n"
            "try:\n import pandas as pd\nexcept ImportError:\n sys.exit(3)\n"
            f"CSV={os.path.join(work, name)!r}; OUT={os.path.join(work, 'orders_pandas.csv')!r}\n"
            f"{code}\n"
            "print('seconds', secs); print('peak_mib', resource.getrusage(resource.RUSAGE_SELF).ru_maxrss/1024)\n")
    out = subprocess.run(["/usr/bin/python3", "-c", prog], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    vals = dict(line.split(" ", 1) for line in out.stdout.splitlines() if " " in line)
    return float(vals["seconds"]), float(vals["peak_mib"])


def cell(fig):
    return "—" if fig is None else f"{fig[0]:7.3f} s {fig[1]:7.0f} MiB"


def ratio(a, b):
    return "—" if a is None or b is None else f"{a[0] / b[0]:5.2f}x time {a[1] / b[1]:5.2f}x mem"


NAMES = {"load": "master_file / read_csv", "load_group": "master_file + group",
         "group": "group 2 keys, 4 aggregates",
         "filter": "filter amount > 1000", "save_csv": "save csv", "save_xlsx": "save xlsx",
         "parquet_write": "save_tvl / parquet write", "parquet_read": "open_tvl / parquet read",
         "column_info": "column_info_curr x 20", "full_preview": "get_full_preview"}


def run_size(rows):
    csv = os.path.join(DATA, f"orders_{rows}.csv")
    if not os.path.exists(csv):
        print(f"{csv} missing: skipped")
        return
    work = tempfile.mkdtemp(prefix="tavlin-side-")
    try:
        os.symlink(os.path.abspath(csv), os.path.join(work, "orders.csv"))
        print(f"-- {int(rows):,} rows")
        print(f"{'work':<28}{'Tavlin':>22}{'pandas':>22}{'DuckDB':>22}   Tavlin/pandas            Tavlin/DuckDB")
        for step, label in NAMES.items():
            if STEPS and step not in STEPS:
                continue
            if step == "save_xlsx" and int(rows) > XLSX_MAX_ROWS:
                continue
            t = tavlin(step, work)
            p = pandas(step, work) if int(rows) <= PANDAS_MAX_ROWS else None
            d = duckdb(step, work) if step in PEER_STEPS else None
            print(f"{label:<28}{cell(t):>22}{cell(p):>22}{cell(d):>22}   {ratio(t, p):<24} {ratio(t, d)}")
            sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Loads of wide tables: (label, file, step, peers). DuckDB takes minutes to
# read a text of thousands of columns, so these are timed against pandas alone.
WIDE = [("master_file 2,000 x 5,000", "wide_2000x5000.csv", "load", ("pandas",)),
        ("master_file 3 x 200,000", "cols_200000x3.csv", "load", ("pandas",)),
        ("+ save_tvl 3 x 200,000", "cols_200000x3.csv", "load_save_tvl", ())]


def run_wide():
    print("-- wide tables")
    print(f"{'work':<28}{'Tavlin':>22}{'pandas':>22}{'DuckDB':>22}   Tavlin/pandas            Tavlin/DuckDB")
    for label, name, step, peers in WIDE:
        csv = os.path.join(DATA, name)
        if not os.path.exists(csv) or (STEPS and step not in STEPS):
            continue
        work = tempfile.mkdtemp(prefix="tavlin-side-")
        try:
            os.symlink(os.path.abspath(csv), os.path.join(work, name))
            t = tavlin(step, work, name)
            p = pandas(step, work, name) if "pandas" in peers else None
            d = duckdb(step, work, name) if "duckdb" in peers else None
            print(f"{label:<28}{cell(t):>22}{cell(p):>22}{cell(d):>22}   {ratio(t, p):<24} {ratio(t, d)}")
            sys.stdout.flush()
        finally:
            shutil.rmtree(work, ignore_errors=True)


def main():
    if not os.access(RUNNER, os.X_OK):
        print(f"{RUNNER} missing: skipped")
        return 0
    run_size(ROWS)
    run_wide()
    for rows in SIZES[1:]:
        run_size(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
