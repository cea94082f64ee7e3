"""Shared start of the pandas yardstick scripts: the --csv argument and pandas itself.

Imported by group_pandas.py, load_pandas.py and save_pandas.py; does nothing when run.
"""

import argparse
import os


def start(extra_args=()):
    """Parses --csv (and extra_args) and imports pandas.

    Returns (args, pandas), or None after printing why the yardstick is skipped.
    """
    ap = argparse.ArgumentParser()
    rows = os.environ.get("TAVLIN_BENCH_ROWS", "1000000")
    data = os.environ.get("TAVLIN_BENCH_DATA", "build-bench/data")
    ap.add_argument("--csv", default=os.path.join(data, f"orders_{rows}.csv"))
    for name in extra_args:
        ap.add_argument(name)
    args = ap.parse_args()
    try:
        import pandas as pd
    except ImportError:
        print("pandas missing: skipped")
        return None
    if not os.path.exists(args.csv):
        print(f"{args.csv} missing: skipped")
        return None
    return args, pd
