#!/usr/bin/env python3
"""Compares two workbooks the editor wrote as a reader sees them.

Every part but the worksheets must be equal byte for byte (deflated alike or not). Of a
worksheet, the text around its rows must be equal, each row's attributes too, and every cell
either file holds must read alike: its place (its reference, or the column after the cell
before it), its resolved format (its own, else its row's where the row has one, else its
column's) and its type and contents.

    compare_workbooks.py BEFORE.xlsm AFTER.xlsm
"""

import re
import sys
import zipfile

ROW = re.compile(rb"<(?:\w+:)?row\b([^>]*?)(/>|>(.*?)</(?:\w+:)?row>)", re.S)
CELL = re.compile(rb"<(?:\w+:)?c\b([^>]*?)(/>|>(.*?)</(?:\w+:)?c>)", re.S)
ATTR = re.compile(rb'([\w:]+)="([^"]*)"')
COL = re.compile(rb"<(?:\w+:)?col\b([^>]*?)/>")
SHEET_DATA = re.compile(rb"<(?:\w+:)?sheetData\b[^>]*?(/>|>.*</(?:\w+:)?sheetData>)", re.S)


def column_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ch - ord("A") + 1
    return n


def column_styles(xml):
    styles = {}
    for m in COL.finditer(xml):
        a = dict(ATTR.findall(m.group(1)))
        for c in range(int(a[b"min"]), int(a[b"max"]) + 1):
            styles[c] = int(a.get(b"style", b"0"))
    return styles


def resolved(xml):
    """The sheet's rows: number -> (attributes, {column: (format, type, contents)}, row format)."""
    columns = column_styles(xml)
    rows = {}
    number = 0
    for row in ROW.finditer(xml):
        attrs = dict(ATTR.findall(row.group(1)))
        number = int(attrs.pop(b"r", number + 1))
        attrs.pop(b"spans", None)
        row_format = int(attrs.get(b"s", b"0")) if attrs.get(b"customFormat") == b"1" else None
        cells = {}
        column = 0
        for cell in CELL.finditer(row.group(3) or b""):
            a = dict(ATTR.findall(cell.group(1)))
            ref = a.pop(b"r", None)
            column = column_number(re.match(rb"[A-Z]+", ref).group(0)) if ref else column + 1
            own = a.pop(b"s", None)
            style = int(own) if own is not None else (
                row_format if row_format is not None else columns.get(column, 0))
            cells[column] = (style, tuple(sorted(a.items())), cell.group(3) or b"")
        rows[number] = (attrs, cells, row_format)
    return rows, columns


def compare_sheet(name, before, after):
    faults = []
    frame_before = SHEET_DATA.sub(b"<sheetData/>", before, count=1)
    frame_after = SHEET_DATA.sub(b"<sheetData/>", after, count=1)
    if frame_before != frame_after:
        faults.append(f"{name}: the text around the rows differs")
    rows_before, cols_before = resolved(before)
    rows_after, cols_after = resolved(after)
    for number in sorted(set(rows_before) | set(rows_after)):
        empty = ({}, {}, None)
        attrs_b, cells_b, format_b = rows_before.get(number, empty)
        attrs_a, cells_a, format_a = rows_after.get(number, empty)
        if attrs_b != attrs_a:
            faults.append(f"{name} row {number}: attributes {attrs_b} / {attrs_a}")
        for column in sorted(set(cells_b) | set(cells_a)):
            def cell(cells, row_format, cols):
                # A cell a file leaves out is blank, of its row's or its column's format.
                if column in cells:
                    return cells[column]
                style = row_format if row_format is not None else cols.get(column, 0)
                return (style, (), b"")
            b = cell(cells_b, format_b, cols_before)
            a = cell(cells_a, format_a, cols_after)
            if b != a:
                faults.append(f"{name} row {number} column {column}: {b} / {a}")
    return faults


def main(before_file, after_file):
    before, after = zipfile.ZipFile(before_file), zipfile.ZipFile(after_file)
    names = [i.filename for i in before.infolist()]
    faults = []
    if names != [i.filename for i in after.infolist()]:
        faults.append("the parts differ in names or order")
    for name in names:
        if name not in after.namelist():
            continue
        b, a = before.read(name), after.read(name)
        if re.match(r"xl/worksheets/[^/]+\.xml$", name):
            faults += compare_sheet(name, b, a)
        elif b != a:
            faults.append(f"{name} differs")
    for fault in faults[:50]:
        print(fault)
    print(f"{len(faults)} differences" if faults else "alike")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
