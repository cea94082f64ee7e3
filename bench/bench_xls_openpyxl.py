"""openpyxl reading the first sheet of a workbook cell by cell (read-only mode,
its fastest), the yardstick of bench_xls.

    /usr/bin/python3 bench_xls_openpyxl.py --xlsx PATH

prints "openpyxl load seconds: S (R rows x C columns)"; without openpyxl it
says so and prints no figure.
"""

import argparse
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xlsx", required=True)
    args = ap.parse_args()
    try:
        import openpyxl
    except ImportError:
        print("openpyxl missing (Debian: python3-openpyxl): yardstick skipped")
        return 0
    t0 = time.perf_counter()
    wb = openpyxl.load_workbook(args.xlsx, read_only=True, data_only=True)
    rows = cols = 0
    for row in wb.worksheets[0].iter_rows(values_only=True):
        rows += 1
        cols = max(cols, len(row))
    secs = time.perf_counter() - t0
    print(f"openpyxl load seconds: {secs:.3f} ({rows} rows x {cols} columns)")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
