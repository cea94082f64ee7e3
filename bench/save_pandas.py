"""pandas DataFrame.to_csv on the orders table, the yardstick of bench_save.

bench_save runs it with --csv (the input) and --out and reads the printed time.
Run alone (make bench) it uses TAVLIN_BENCH_DATA/orders_<TAVLIN_BENCH_ROWS>.csv.
Only the write is timed; reading the csv is not.
"""

import os
import sys
import tempfile
import time

import pandas_common


def main():
    started = pandas_common.start(("--out",))
    if started is None:
        return 0
    args, pd = started
    df = pd.read_csv(args.csv, low_memory=False)
    with tempfile.TemporaryDirectory() as tmp:
        out = args.out or os.path.join(tmp, "pandas.csv")
        t0 = time.perf_counter()
        df.to_csv(out, index=False)
        secs = time.perf_counter() - t0
    print(f"pandas to_csv seconds: {secs:.3f} ({df.shape[0]} rows x {df.shape[1]} columns)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
