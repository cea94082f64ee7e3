#!/usr/bin/env python3
"""Writes large CSV files whose shape once made the ranged reader costly, for
measuring by hand against the row-by-row read, e.g.

    python3 bench/make_odd_csv.py /tmp/odd
    echo '{"master_file":"/tmp/odd/stray_quote.csv"}' | /usr/bin/time -v build/tavlin-requests

Files (sizes in MB can be given after the folder, in this order):
  stray_quote.csv  two rows: an unquoted field with a quote in it (12" pipe),
                   then one quoted field of many lines (200 MB)
  inch_marks.csv   orders with inch marks in unquoted fields and quoted notes
                   of several lines (150 MB)
  blank_lines.csv  a header, then nothing but empty lines, then one row (200 MB)
"""
import os
import random
import sys

MB = 1 << 20


def stray_quote(path, size):
    with open(path, "w", newline="") as f:
        f.write("id,item,note\n")
        f.write('1,12" pipe,"')
        line = "a line of the note, with a comma and a \"\"quoted\"\" word\n"
        block = line * (MB // len(line))
        written = 0
        while written < size:
            f.write(block)
            written += len(block)
        f.write('"\n')


def inch_marks(path, size):
    rnd = random.Random(7)
    items = ['12" pipe', '3/4" valve', 'TV 55" screen', "bolt M8", "washer", '6" flange, steel']
    notes = ["", "", "left at the door", "call first\nthen ring twice", 'ask for "Sam"\nback entrance\n2nd floor']
    with open(path, "w", newline="") as f:
        f.write("id,item,qty,price,note\n")
        written, i = 0, 0
        rows = []
        while written < size:
            i += 1
            item = rnd.choice(items)
            if "," in item:
                item = '"' + item.replace('"', '""') + '"'
            note = rnd.choice(notes)
            if note:
                note = '"' + note.replace('"', '""') + '"'
            row = f"{i},{item},{rnd.randint(1, 99)},{rnd.randint(100, 99999) / 100},{note}\r\n"
            rows.append(row)
            written += len(row)
            if len(rows) == 10000:
                f.write("".join(rows))
                rows = []
        f.write("".join(rows))


def blank_lines(path, size):
    with open(path, "w", newline="") as f:
        f.write("a,b\n")
        block = "\n" * MB
        for _ in range(size // MB):
            f.write(block)
        f.write("1,2\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "odd_csv"
    sizes = [int(s) * MB for s in sys.argv[2:5]] + [200 * MB, 150 * MB, 200 * MB][len(sys.argv[2:5]):]
    os.makedirs(out, exist_ok=True)
    stray_quote(os.path.join(out, "stray_quote.csv"), sizes[0])
    inch_marks(os.path.join(out, "inch_marks.csv"), sizes[1])
    blank_lines(os.path.join(out, "blank_lines.csv"), sizes[2])
    for name in sorted(os.listdir(out)):
        print(name, os.path.getsize(os.path.join(out, name)))


if __name__ == "__main__":
    main()
