"""Prints every live record of a dBase file as dbfread reads it, one line per record, fields
separated by TAB: texts without trailing blanks, numbers as integers, flags as T, F or ?.
usage: dbf_dump.py FILE"""
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], encoding="cp1250", char_decode_errors="strict")
out = sys.stdout.buffer
out.write(",".join(f"{f.name}:{f.type}:{f.length}:{f.decimal_count}" for f in table.fields).encode() + b"\n")
for record in table:
    cells = []
    for f in table.fields:
        v = record[f.name]
        if f.type == "L":
            cells.append("?" if v is None else ("T" if v else "F"))
        elif f.type == "N":
            cells.append(str(int(v or 0)))
        else:
            cells.append(str(v))
    out.write("\t".join(cells).encode("utf-8") + b"\n")
