"""Write workbooks whose cost depends on how their cells are laid out, for measuring
peak memory and time of loading them by hand (e.g. with /usr/bin/time -v and
build/tavlin-requests).

  rows_ltr_<N>.xlsx     N rows x 20 columns, each row's cells written left to right
  rows_rtl_<N>.xlsx     the same cells, each row written right to left
  corner_xlsx.xlsx      two cells: A1 and CV1048576
  corner_xlsb_95.xlsb   two cells: A1 and column 95 of the sheet's last row
  corner_xlsb_101.xlsb  the same with column 101

Needs only python3.

    python3 make_sheet_layouts.py --out layouts              # 200,000 rows
    python3 make_sheet_layouts.py --rows 2000 --out small    # quick check
"""

import argparse
import os
import struct
import zipfile

MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
COLS = 20


def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def cell_xml(r, c):
    ref = col_name(c) + str(r + 1)
    if c % 4 == 1:
        return '<c r="%s" t="inlineStr"><is><t>name %d</t></is></c>' % (ref, (r * 7 + c) % 1000)
    if c % 4 == 2:
        return '<c r="%s" t="b"><v>%d</v></c>' % (ref, (r + c) % 2)
    return '<c r="%s"><v>%d.%d</v></c>' % (ref, r * COLS + c, c)


def write_xlsx(path, rows_xml):
    """rows_xml: an iterable of <row> texts."""
    sheet_head = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                  '<worksheet xmlns="%s"><sheetData>' % MAIN_NS)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>' % (PKG_REL_NS, REL_NS))
        z.writestr("xl/workbook.xml",
                   '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/>'
                   "</sheets></workbook>" % (MAIN_NS, REL_NS))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
                   'Target="worksheets/sheet1.xml"/></Relationships>' % (PKG_REL_NS, REL_NS))
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(sheet_head.encode())
            batch = []
            for row in rows_xml:
                batch.append(row)
                if len(batch) >= 1000:
                    f.write("".join(batch).encode())
                    batch = []
            f.write(("".join(batch) + "</sheetData></worksheet>").encode())


def layout_rows(n, right_to_left):
    order = range(COLS - 1, -1, -1) if right_to_left else range(COLS)
    for r in range(n):
        yield '<row r="%d">%s</row>' % (r + 1, "".join(cell_xml(r, c) for c in order))


# BIFF12 records: type and size in 7-bit groups, then the data.
def rec(rtype, data=b""):
    out = bytearray()
    if rtype < 0x80:
        out.append(rtype)
    else:
        out += bytes([(rtype & 0x7F) | 0x80, rtype >> 7])
    n = len(data)
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | 0x80 if n else b)
        if not n:
            break
    return bytes(out) + data


def wide(s):
    units = s.encode("utf-16-le")
    return struct.pack("<I", len(units) // 2) + units


def write_xlsb(path, last_col):
    def row(r):
        return rec(0, struct.pack("<IIH", r, 0, 0x12C) + b"\0" * 3 + struct.pack("<I", 0))

    def real(c, v):
        return rec(5, struct.pack("<IId", c, 0, v))

    cells = row(0) + real(0, 1.0) + row(1048575) + real(last_col, 2.0)
    sheet = rec(129) + rec(148, b"\0" * 16) + rec(145) + cells + rec(146) + rec(130)
    workbook = (rec(131) + rec(153, struct.pack("<II", 0, 0) + wide("")) + rec(143) +
                rec(156, struct.pack("<II", 0, 1) + wide("rId1") + wide("S")) + rec(144) + rec(132))
    xf = rec(47, struct.pack("<HH", 0xFFFF, 0) + b"\0" * 12)
    styles = (rec(278) + rec(615, struct.pack("<I", 0)) + rec(616) + rec(617, struct.pack("<I", 1)) + xf +
              rec(618) + rec(279))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'content-types"><Default Extension="bin" '
                   'ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" '
                   'Type="%s/officeDocument" Target="xl/workbook.bin"/></Relationships>' % (PKG_REL_NS, REL_NS))
        z.writestr("xl/workbook.bin", workbook)
        z.writestr("xl/_rels/workbook.bin.rels",
                   '<?xml version="1.0"?><Relationships xmlns="%s">'
                   '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.bin"/>'
                   '<Relationship Id="rIdS" Type="%s/styles" Target="styles.bin"/></Relationships>'
                   % (PKG_REL_NS, REL_NS, REL_NS))
        z.writestr("xl/styles.bin", styles)
        z.writestr("xl/worksheets/sheet1.bin", sheet)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rows", type=int, default=200000)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    write_xlsx(os.path.join(a.out, "rows_ltr_%d.xlsx" % a.rows), layout_rows(a.rows, False))
    write_xlsx(os.path.join(a.out, "rows_rtl_%d.xlsx" % a.rows), layout_rows(a.rows, True))
    write_xlsx(os.path.join(a.out, "corner_xlsx.xlsx"),
               ['<row r="1"><c r="A1"><v>1</v></c></row>',
                '<row r="1048576"><c r="CV1048576"><v>2</v></c></row>'])
    for c in (95, 101):
        write_xlsb(os.path.join(a.out, "corner_xlsb_%d.xlsb" % c), c)


if __name__ == "__main__":
    main()
