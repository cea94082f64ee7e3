"""Writes the xls (BIFF8) fixtures of the xls reader tests with xlwt.

    /usr/bin/python3 make_xls_fixtures.py OUTDIR
"""
import datetime as dt
import os
import sys

import xlwt


def cells(path):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Data")
    iso = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    custom = xlwt.easyxf(num_format_str='[$-409]d-mmm-yy;@')
    text_fmt = xlwt.easyxf(num_format_str='0.00 "days"')
    bold = xlwt.easyxf("font: bold on")
    # Styled blanks left of and below the values must not widen the range.
    ws.row(1).set_cell_mulblanks(0, 1, bold)
    ws.write(12, 0, None, bold)
    ws.write(1, 2, "name")
    ws.write(1, 3, "amount")
    ws.write(1, 4, "when")
    ws.write(1, 5, "flag")
    ws.write(1, 6, "note")
    ws.write(2, 2, "alpha")
    ws.write(2, 3, 1)                      # RK integer
    ws.write(2, 4, dt.date(2024, 1, 1), iso)
    ws.write(2, 5, True)
    ws.row(2).set_cell_error(6, "#DIV/0!")
    ws.write(3, 2, "Ωmega ☃")               # 16-bit characters
    ws.write(3, 3, 2.5)                    # RK float
    ws.write(3, 4, 45292.75, custom)
    ws.write(3, 5, False)
    ws.write(3, 6, 7.25, text_fmt)         # a number format that is not a date
    ws.write(4, 2, "x" * 9000)             # splits across CONTINUE records
    ws.write(4, 3, 123456789.123)          # NUMBER
    ws.write(4, 4, dt.datetime(1900, 1, 10, 15, 10, 10), iso)
    ws.write(4, 5, "")                     # empty text: a blank cell
    ws.write(4, 6, [("rich ", bold.font), ("text", xlwt.easyxf("font: italic on").font)])
    ws.write(5, 3, -1e300)
    ws.write(5, 2, 0.01)                   # RK scaled by 100
    # Many distinct strings, so the shared string table needs several CONTINUE records.
    many = wb.add_sheet("Many")
    for i in range(3000):
        many.write(i, 0, "s%04d-%s" % (i, "é" * (i % 7)))
        many.write(i, 1, i * 3)
    hidden = wb.add_sheet("Hidden")
    hidden.visibility = 1
    hidden.write(0, 0, "secret")
    wb.add_sheet("Empty")
    wb.save(path)


def date1904(path):
    wb = xlwt.Workbook()
    wb.dates_1904 = True
    ws = wb.add_sheet("Sheet1")
    ws.write(0, 0, "d")
    ws.write(1, 0, dt.date(2000, 1, 1), xlwt.easyxf(num_format_str="M/D/YY"))
    ws.write(2, 0, 0.0, xlwt.easyxf(num_format_str="M/D/YY"))
    wb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cells(os.path.join(out, "cells.xls"))
    date1904(os.path.join(out, "date1904.xls"))


if __name__ == "__main__":
    main()
