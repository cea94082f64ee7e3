#!/usr/bin/env python3
"""Writes a forged project file whose table member inflates far past its size.

The member "raw_data.parquet" is SIZE MiB of one repeated byte pattern (zeros
by default), deflated to about a thousandth of that: a 1 MB file that inflates
to 1 GiB. The manifest and settings are valid, so opening it reaches the
table member. Run by hand to measure how soon such a member is refused:

    python3 bench/make_inflated_project.py /tmp/forged.tvl --mib 1024
    python3 bench/make_inflated_project.py /tmp/forged-magic.tvl --mib 1024 --magic
"""
import argparse
import json
import zipfile

MANIFEST = {
    "format": "tavlin-project",
    "extension": "tvl",
    "version": 1,
    "data_file": "raw_data.parquet",
    "settings_file": "settings.json",
    "created_at": "2024-01-01T00:00:00+00:00",
    "app_version": "0.1.0",
    "source": None,
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("path", help="the .tvl file to write")
    ap.add_argument("--mib", type=int, default=1024, help="inflated size of the table member in MiB (default 1024)")
    ap.add_argument("--magic", action="store_true", help="start the member with the Parquet magic PAR1")
    args = ap.parse_args()
    block = b"\0" * (1 << 20)
    with zipfile.ZipFile(args.path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        with z.open("raw_data.parquet", "w") as m:
            if args.magic:
                m.write(b"PAR1")
                m.write(block[4:])
            else:
                m.write(block)
            for _ in range(args.mib - 1):
                m.write(block)
        z.writestr("settings.json", "{}")
        z.writestr("manifest.json", json.dumps(MANIFEST, indent=2))


if __name__ == "__main__":
    main()
