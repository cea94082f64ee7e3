#!/usr/bin/env python3
"""Writes the wide CSV files the side-by-side load rows time (deterministic):

  wide_2000x5000.csv   2,000 rows x 5,000 columns of short numbers and words (about 36 MB)
  cols_200000x3.csv    3 rows x 200,000 columns: many columns of very few rows

    python3 bench/make_wide_csv.py OUT_DIR
"""
import os
import random
import sys

WORDS = ["red", "green", "blue", "north", "south", "yes", "no", "alpha", "beta", "x1", "kg", "pcs"]


def write(path, rows, cols, seed):
    rnd = random.Random(seed)
    tmp = path + ".part"
    with open(tmp, "w", newline="") as f:
        f.write(",".join(f"c{j + 1}" for j in range(cols)) + "\n")
        for _ in range(rows):
            cells = []
            for j in range(cols):
                k = j % 10
                if k < 6:
                    cells.append(str(rnd.randint(0, 999)))
                elif k < 8:
                    cells.append(rnd.choice(WORDS))
                elif k == 8:
                    cells.append(f"{rnd.randint(0, 9999) / 100}")
                else:
                    cells.append("" if rnd.random() < 0.3 else str(rnd.randint(0, 9)))
            f.write(",".join(cells) + "\n")
    os.replace(tmp, path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, rows, cols in (("wide_2000x5000.csv", 2000, 5000), ("cols_200000x3.csv", 3, 200000)):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            write(path, rows, cols, rows * 7 + cols)
    return 0


if __name__ == "__main__":
    sys.exit(main())
