"""pandas.read_csv on the orders csv, the yardstick of bench_load.

bench_load runs it with --csv and reads the printed time and peak memory (this
process alone: the interpreter, pandas and the frame). Run alone (make bench)
it uses TAVLIN_BENCH_DATA/orders_<TAVLIN_BENCH_ROWS>.csv.
"""

import os
import resource
import sys
import time

import pandas_common


def main():
    started = pandas_common.start(())
    if started is None:
        return 0
    args, pd = started
    t0 = time.perf_counter()
    df = pd.read_csv(args.csv, low_memory=False)
    secs = time.perf_counter() - t0
    peak_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"pandas read_csv seconds: {secs:.3f} ({df.shape[0]} rows x {df.shape[1]} columns)")
    print(f"pandas read_csv peak MiB: {peak_kib / 1024:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
