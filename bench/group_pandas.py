"""pandas groupby().agg() on the orders table, the yardstick of bench_query.

Groups by city and category with the sum of amount, the mean of unit_price, the
row count and the distinct count of customer (the aggregates bench_query
times). bench_query runs it with --csv and reads the printed time; run alone
(make bench) it uses TAVLIN_BENCH_DATA/orders_<TAVLIN_BENCH_ROWS>.csv. Only the
grouping is timed (best of three); reading the csv is not.
"""

import os
import sys
import time

import pandas_common


def main():
    started = pandas_common.start(())
    if started is None:
        return 0
    args, pd = started
    df = pd.read_csv(args.csv, low_memory=False)
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        out = df.groupby(["city", "category"], sort=False).agg(
            amount_sum=("amount", "sum"),
            unit_price_mean=("unit_price", "mean"),
            rows=("order_id", "size"),
            customers=("customer", "nunique"),
        )
        secs = time.perf_counter() - t0
        best = secs if best is None else min(best, secs)
    print(f"pandas groupby seconds: {best:.4f} ({df.shape[0]} rows -> {out.shape[0]} groups)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
