"""Prints a .dbf the way dbfdump does, read with the independent dbfread package.

dbfread strips trailing blanks of texts and reads blank numbers as None; our tables keep the
blanks (padded to the field width) and read blank numbers as 0, so those two rules are applied
here. Memo fields are shown from their raw stored bytes (no memo file is read).
"""
import struct
import sys

from dbfread import DBF


ESCAPES = {'"': '""', '\\': '\\\\', '\0': '\\0', '\n': '\\n', '\r': '\\r'}


def quoted(s):
    """Quotes as dbfdump does, escaping control characters and the backslash."""
    out = []
    for c in s:
        if c in ESCAPES:
            out.append(ESCAPES[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f'\\x{ord(c):02X}')
        else:
            out.append(c)
    return '"' + ''.join(out) + '"'


def cell(field, value, raw, encoding):
    t = field.type
    if t == 'M':
        if field.length == 4:
            block = struct.unpack('<L', raw)[0]
            return quoted(str(block) if block else '')
        return quoted(raw.decode(encoding))
    if t in 'NF' and value is None:
        value = 0 if field.decimal_count == 0 else 0.0
    if value is None:
        return ''
    if t == 'C':
        return quoted(value.ljust(field.length))
    if t == 'L':
        return 'T' if value else 'F'
    if t in 'NF':
        if isinstance(value, int):
            return str(value)
        return f'{value:.{field.decimal_count}f}'
    if t == 'I':
        return str(value)
    if t == 'Y':
        return f'{float(value):.4f}'
    if t == 'B':
        return f'{value:.10g}'
    if t == 'D':
        return quoted(value.strftime('%Y%m%d'))
    if t == 'T':
        return quoted(value.strftime('%Y-%m-%d %H:%M:%S'))
    raise ValueError(f'unexpected type {t}')


def main(path):
    with open(path, 'rb') as f:
        driver = f.read(32)[29]
    encoding = None if driver else 'cp1250'
    table = DBF(path, encoding=encoding, ignore_missing_memofile=True, char_decode_errors='strict')
    raw = DBF(path, encoding=encoding, ignore_missing_memofile=True, raw=True)
    fields = [f for f in table.fields if f.type != '0']
    out = [','.join(f'{f.name}:{f.type}:{f.length}:{f.decimal_count}' for f in fields)]
    for rec, raw_rec in zip(table, raw):
        out.append(','.join(cell(f, rec[f.name], raw_rec[f.name], table.encoding) for f in fields))
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
