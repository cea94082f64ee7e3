"""pandas.read_csv on the orders csv, the yardstick of bench_load.

bench_load runs it with --csv and reads the printed time and peak memory (this
process alone: the interpreter, pandas and the frame). Run alone (make bench)
it uses TAVLIN_BENCH_DATA/orders_<TAVLIN_BENCH_ROWS>.csv.
"""

import argparse
import os
import resource
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    rows = os.environ.get("TAVLIN_BENCH_ROWS", "1000000")
    data = os.environ.get("TAVLIN_BENCH_DATA", "build-bench/data")
    ap.add_argument("--csv", default=os.path.join(data, f"orders_{rows}.csv"))
    args = ap.parse_args()
    try:
        import pandas as pd
    except ImportError:
        print("pandas missing: skipped")
        return 0
    if not os.path.exists(args.csv):
        print(f"{args.csv} missing: skipped")
        return 0
    t0 = time.perf_counter()
    df = pd.read_csv(args.csv, low_memory=False)
    secs = time.perf_counter() - t0
    peak_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"pandas read_csv seconds: {secs:.3f} ({df.shape[0]} rows x {df.shape[1]} columns)")
    print(f"pandas read_csv peak MiB: {peak_kib / 1024:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
