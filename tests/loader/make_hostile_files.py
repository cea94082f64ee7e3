#!/usr/bin/env python3
"""Writes small crafted inputs that once cost gigabytes, for checking by hand
that each answers quickly and in little memory, e.g.

    python3 tests/loader/make_hostile_files.py /tmp/hostile
    echo '{"master_file":"/tmp/hostile/far.xlsb"}' | /usr/bin/time -v build/tavlin-requests

Files: bomb.xlsx (a 1 MB sheet part that inflates to 1 GiB), bomb.tvl (the
same for a project file's data), deep.xlsx (1.5 MB of unclosed elements),
commas.csv (a 50 MB header line of commas), far.xlsb (cells at A1 and in
the last row, 300 columns apart).
"""
import os
import struct
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def package(path, book_name, book, sheet_name, sheet_chunks):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("_rels/.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Type="{REL}/officeDocument" Target="xl/{book_name}"/></Relationships>')
        z.writestr(f"xl/{book_name}", book)
        z.writestr(f"xl/_rels/{book_name}.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                   f'Type="{REL}/worksheet" Target="worksheets/{sheet_name}"/></Relationships>')
        with z.open(f"xl/worksheets/{sheet_name}", "w", force_zip64=True) as f:
            for chunk in sheet_chunks:
                f.write(chunk)


def xlsx(path, sheet_chunks):
    book = f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
    package(path, "workbook.xml", book, "sheet1.xml", sheet_chunks)


def spaces():
    yield f'<worksheet xmlns="{MAIN}"><sheetData>'.encode()
    block = b" " * (1 << 20)
    for _ in range(1024):
        yield block
    yield b"</sheetData></worksheet>"


def record(kind, data=b""):
    def varint(v):
        out = b""
        while True:
            b, v = v & 0x7F, v >> 7
            if not v:
                return out + bytes([b])
            out += bytes([b | 0x80])
    return varint(kind) + varint(len(data)) + data


def wide(s):
    u = s.encode("utf-16-le")
    return struct.pack("<I", len(u) // 2) + u


def xlsb(path, width):
    book = (record(131) + record(153, struct.pack("<II", 0, 0) + wide("")) + record(143) +
            record(156, struct.pack("<II", 0, 1) + wide("rId1") + wide("S")) + record(144) + record(132))
    row = lambda r: record(0, struct.pack("<IIH", r, 0, 0x12C) + b"\0\0\0" + struct.pack("<I", 0))
    rk = lambda c, v: record(2, struct.pack("<III", c, 0, (v << 2) | 2))
    sheet = (record(129) + record(148, b"\0" * 16) + record(145) + row(0) + rk(0, 1) + row(1048575) +
             rk(width - 1, 2) + record(146) + record(130))
    package(path, "workbook.bin", book, "sheet1.bin", [sheet])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "hostile"
    os.makedirs(out, exist_ok=True)
    xlsx(os.path.join(out, "bomb.xlsx"), spaces())
    xlsx(os.path.join(out, "deep.xlsx"), [f'<worksheet xmlns="{MAIN}"><sheetData>'.encode(), b"<a>" * 500000])
    with zipfile.ZipFile(os.path.join(out, "bomb.tvl"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("manifest.json", '{"format":"tavlin-project"}')
        with z.open("raw_data.parquet", "w", force_zip64=True) as f:
            for _ in range(1024):
                f.write(b"\0" * (1 << 20))
        z.writestr("settings.json", "{}")
    with open(os.path.join(out, "commas.csv"), "wb") as f:
        f.write(b"," * (50 << 20) + b"\n1\n")
    xlsb(os.path.join(out, "far.xlsb"), 300)
    for name in sorted(os.listdir(out)):
        print(name, os.path.getsize(os.path.join(out, name)))


if __name__ == "__main__":
    main()
