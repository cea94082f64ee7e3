"""Writes the first ROWS rows of make_big.py's orders data as an xls workbook
(BIFF8, python3-xlwt), typed as make_big.py types its xlsx: real dates and
booleans, blanks left out.

    /usr/bin/python3 make_orders_xls.py --rows 60000 --out DIR   # DIR/orders_60000.xls
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shared", "bench"))

import make_big  # noqa: E402
import xlwt  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=60000)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=20261217)
    args = ap.parse_args()
    if args.rows > 65535:
        sys.exit("an xls sheet holds at most 65,536 rows")
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("orders")
    styles = {10: xlwt.easyxf(num_format_str="yyyy-mm-dd"), 11: xlwt.easyxf(num_format_str="dd.mm.yyyy")}
    for j, name in enumerate(make_big.HEADER):
        ws.write(0, j, name)
    rows = make_big.make_rows(args.seed, make_big.LATIN)
    for i in range(1, args.rows + 1):
        row = next(rows)
        for j, v in enumerate(row):
            if v is None:
                continue
            if j in styles:
                ws.write(i, j, v, styles[j])
            elif j == 12:
                ws.write(i, j, v == make_big.LATIN["yes"])
            else:
                ws.write(i, j, v)
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "orders_%d.xls" % args.rows)
    wb.save(path + ".tmp")
    os.replace(path + ".tmp", path)
    print(path)


if __name__ == "__main__":
    main()
