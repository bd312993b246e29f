"""Checks a generated sample folder: every relation the report's tables must satisfy holds for
the clean schools (those not in the planted-fault list), and every planted fault is in the data.

usage: sample_relations.py FOLDER PLANTED_TSV YEAR [relations|planted]
Prints one line per broken relation and exits 1 when there is any."""
import collections
import os
import sys

import dbfread

folder, planted_file, year = sys.argv[1:4]
mode = sys.argv[4] if len(sys.argv) > 4 else "both"
problems = []


def fail(code, text):
    problems.append(f"{code}: {text}")


def find(folder, name):
    for entry in os.listdir(folder):
        if entry.lower() == name.lower():
            return os.path.join(folder, entry)
    raise FileNotFoundError(name)


def load(name, sub=None, deleted=False):
    base = find(folder, sub) if sub else folder
    table = dbfread.DBF(find(base, name), encoding="cp1250", char_decode_errors="strict")
    records = [dict(r) for r in (table.deleted if deleted else table)]
    return records


def n(v):
    return v or 0


planted = collections.defaultdict(list)
for line in open(planted_file, encoding="utf-8"):
    line = line.rstrip("\n")
    if not line or line.startswith("#"):
        continue
    kodsko, fault, argument = line.split("\t")[:3]
    planted[kodsko].append((fault, argument))

reg = load("register.dbf", "CISELNIK")
tables = {t: load(f"bqn_01{t}.dbf") for t in ["", "a", "b", "c", "d", "e", "f"]}
lists = {name: load(f"{name}.dbf", "CISELNIK") for name in
         ["zriadova", "icrkoko", "druhsk", "vyujaz", "zriadz", "forma", "dlzkast", "druhst",
          "jazykst", "odborst", "postih", "staty", "sucasti"]}
keys = {name: {r.get("kod", r.get("ico", r.get("KODPOL"))) for r in rows}
        for name, rows in lists.items()}
odbor = {r["kod"]: r for r in lists["odborst"]}
staty = {r["KODPOL"]: r["snaz23"] for r in lists["staty"]}

by_school = {t: collections.defaultdict(list) for t in tables}
for t, rows in tables.items():
    for r in rows:
        by_school[t][r["kodsko"]].append(r)
reg_by = collections.defaultdict(list)
for r in reg:
    reg_by[r["kodsko"]].append(r)


def cells(r, prefix):
    return {k: n(v) for k, v in r.items() if k.startswith(prefix)}


def c(r, t, row, col):
    return n(r.get(f"p{t:02}{row:02}_{col:02}"))


def exists(r, t, row, col):
    return f"p{t:02}{row:02}_{col:02}" in r


SPECIAL_NEEDS = (5, 7, 9, 11, 13, 15, 17, 30)


def school_level(k, rg, a, F, B, C):
    """Staff, table 04 and classrooms against the pupils and classes of the school."""
    totals = [r for r in C if r["p1100_a"] == "xxxxxxx"]
    staff = c(a, 1, 1, 1) + c(a, 1, 2, 1) + c(a, 1, 6, 1)
    pupils = sum(c(r, 11, 1, 1) for r in totals)
    day = sum(c(r, 11, 1, 1) for r in totals if r["formas"] == "D")
    if totals and (staff == 0) != (pupils == 0):
        fail(k, "staff against pupils (M01001, M01002)")
    if any(r["formas"] == "D" for r in totals) and staff and day / staff > 30:
        fail(k, "pupils per teacher (M01003)")
    practice = sum(c(r, 11, 1, 23) + c(r, 11, 1, 24) for r in totals)
    levelled = sum(c(r, 11, 1, 23) + c(r, 11, 1, 24) for r in C if r["p1100_a"][4:5] in "0124"
                   and r["p1100_a"][4:5])
    if (c(a, 1, 10, 1) == 0 and levelled) or (totals and c(a, 1, 10, 1) and not practice):
        fail(k, "teachers of practice (M01004, M01005)")
    if totals and c(a, 5, 1, 1) == 0 and pupils:
        fail(k, "classrooms without pupils (M05001)")
    day_b = [r for r in B if r["formas"] == "D"]
    if day_b:
        classes = sum(c(r, 7, 12, 9) for r in day_b)
        if c(a, 5, 1, 1) - c(a, 5, 3, 1) > classes and c(a, 5, 4, 1) > 0:
            fail(k, "classrooms and the second shift (M05002)")
        if rg["druhsk"] in ("321", "322", "341") and c(a, 5, 1, 1) < classes + c(a, 5, 4, 1):
            fail(k, "classrooms of gymnasia (M05006)")
    if len(F) == 1:
        f = F[0]
        if day_b and sum(c(r, 8, 12, 7) for r in day_b) != sum(c(f, 4, row, 1) for row in range(8, 17)):
            fail(k, "table 04 rows 0408-0416 against table 08 (M04002)")
        first = 0
        for r in C:
            if r["formas"] != "D" or r["p1100_d"] == "x":
                continue
            years = {"8": 5, "6": 3}.get(r["p1100_d"], 2)
            first += sum(c(r, 11, 1 + y, 1) for y in range(1, years + 1))
        if rg["druhsk"][:2] not in ("50", "60") and first and not sum(c(f, 4, row, 1) for row in range(1, 8)):
            fail(k, "table 04 rows 0401-0407 (M04001)")


def age_structure_pairs(k, C, D):
    """Each block of table 12 pairs with pupils of table 11 both ways (M12001, M12002)."""
    blocks = [("ST", [1], (1,), None), ("NO", [1], (19,), None), ("AB", [1], (21,), None),
              ("IN", [1], SPECIAL_NEEDS, None), ("IN14", [2, 3, 4, 5], SPECIAL_NEEDS, ("3G8", "6V8")),
              ("IN58", [6, 7, 8, 9], SPECIAL_NEEDS, ("3G8", "6V8"))]
    for prefix, rows, cols, kinds in blocks:
        pupils = {(r["formas"], r["special"], r["p1100_c"]) for r in C if r["p1100_a"] != "xxxxxxx"
                  and sum(c(r, 11, row, col) for row in rows for col in cols) > 0
                  and (kinds is None or r["p1100_c"] in kinds)}
        cats = {(r["formas"], r["special"], r["p1200_a"]) for r in D if r["kto"].startswith(prefix)
                and (kinds is None or r["p1200_a"] in kinds)}
        if pupils != cats:
            fail(k, f"table 12 {prefix} categories against pupils {sorted(cats ^ pupils)}")
def sum_codes(A, B, C, D, E):
    """The sum rules: the codes a school's records break, each total against what it totals.
    Cells the form lacks (the crossed-out cells of table 07) are not in the files."""
    out = set()

    def summed(r, t, cells):
        return sum(c(r, t, row, col) for row, col in cells if exists(r, t, row, col))

    for a in A:
        for col in range(1, 5):
            if c(a, 1, 2, col) != summed(a, 1, [(row, col) for row in (3, 4, 5)]):
                out.add("S01001")
            if c(a, 1, 6, col) != summed(a, 1, [(row, col) for row in (7, 8)]):
                out.add("S01002")
        for col in range(1, 9):
            if c(a, 3, 19, col) != summed(a, 3, [(row, col) for row in range(1, 19)]):
                out.add("S03001")
    for b in B:
        if b["formas"] == "D":
            for col in range(1, 11):
                if c(b, 7, 12, col) != summed(b, 7, [(row, col) for row in range(1, 12)]):
                    out.add("S07001")
        for row in range(1, 14):
            if c(b, 7, row, 9) != summed(b, 7, [(row, col) for col in range(1, 9)]):
                out.add("S07002")
        for col in range(1, 10):
            if c(b, 8, 12, col) != summed(b, 8, [(row, col) for row in range(1, 12)]):
                out.add("S08001")
        for row in range(1, 13):
            if c(b, 8, row, 9) != summed(b, 8, [(row, col) for col in range(1, 9)]):
                out.add("S08002")
        for col in (1, 2):
            if c(b, 9, 10, col) != summed(b, 9, [(row, col) for row in range(1, 10)]):
                out.add("S09001")
        group = [e for e in E if (e["formas"], e["special"]) == (b["formas"], b["special"])]
        for col in range(1, 5):
            if group and c(b, 10, 0, col) != sum(c(e, 10, 0, col) for e in group):
                out.add("S10001")
    for r in C:
        for col in range(1, 19):
            if c(r, 11, 1, col) != sum(c(r, 11, row, col) for row in range(2, 10)):
                out.add("S11001")
        if c(r, 11, 1, 1) != sum(c(r, 11, 1, col) for col in range(23, 29)):
            out.add("S11002")
    for t in (r for r in C if r["p1100_a"] == "xxxxxxx"):
        fields = [r for r in C if r["p1100_a"] != "xxxxxxx" and
                  (r["formas"], r["special"]) == (t["formas"], t["special"])]
        cells_ = [(row, col) for col in range(1, 19) for row in range(1, 10)] + \
                 [(1, col) for col in range(19, 35)]
        for row, col in cells_:
            if fields and c(t, 11, row, col) != sum(c(r, 11, row, col) for r in fields):
                out.add(f"S11{min(col, 33) + 2:03}")
    for r in D:
        for half, code in (("s", "S12001"), ("d", "S12002")):
            if n(r[f"p1225_{half}"]) != sum(n(r[f"p12{row:02}_{half}"]) for row in range(1, 25)):
                out.add(code)
    return out


def logic1_codes(A, B, E):
    """The logical rules of tables 01 to 10: the codes a school's records break."""
    out = set()

    def any_less(r, t, rows, pairs, code):
        for row in rows:
            if any(c(r, t, row, x) < c(r, t, row, y) for x, y in pairs):
                out.add(code)

    for a in A:
        any_less(a, 1, range(1, 15), ((1, 2), (1, 3), (3, 4)), "L01001")
        for col in range(1, 5):
            if c(a, 1, 11, col) > sum(c(a, 1, row, col) for row in (1, 2, 6, 10)):
                out.add("L01002")
        if any(c(a, 1, row, 1) > 3 and c(a, 1, row, 2) == 0 for row in (2, 6)):
            out.add("L01003")
        if c(a, 1, 9, 1) > 3 or c(a, 1, 11, 1) > 2:
            out.add("L01004")
        any_less(a, 2, (1, 2, 3), ((2, 3), (5, 6)), "L02001")
        for row in (1, 2, 3):
            for x, y, without, equal in ((1, 2, "L02002", "L02004"), (4, 5, "L02003", "L02005")):
                if c(a, 2, row, x) > 0 and c(a, 2, row, y) == 0:
                    out.add(without)
                if c(a, 2, row, x) == c(a, 2, row, y) and c(a, 2, row, x) > 0:
                    out.add(equal)
        any_less(a, 3, range(1, 20), ((1, 2), (3, 4), (5, 6), (7, 8)), "L03001")
        p5 = [None] + [c(a, 5, row, 1) for row in range(1, 6)]
        for code, broken in (("L05001", p5[1] <= p5[2]), ("L05002", p5[1] < p5[3]),
                             ("L05003", p5[4] > 0 and p5[5] == 0),
                             ("L05004", p5[4] == 0 and p5[5] > 0)):
            if broken:
                out.add(code)
        p6 = [None] + [c(a, 6, row, 1) for row in range(1, 7)]
        bands = (((1, 3), (2, 4)), ("L06001", "L06002", "L06003", "L06004"), 100, 1200, False), \
                (((5, 6),), ("L06005", "L06006", "L06007", "L06008"), 4, 14, True)
        for pairs, codes, low, high, above_zero in bands:
            for d, q in pairs:
                d, q = p6[d], p6[q]
                if d > 0 and q == 0:
                    out.add(codes[0])
                if d == 0 and q > 0:
                    out.add(codes[1])
                if d > 0 and q / d < low and (q > 0 or not above_zero):
                    out.add(codes[2])
                if d > 0 and q / d > high:
                    out.add(codes[3])
        if p6[1] == p6[2] and p6[3] != p6[4]:
            out.add("L06009")
        if p6[1] != p6[2] and p6[3] == p6[4]:
            out.add("L06010")
    for b in B:
        any_less(b, 7, range(1, 13), ((9, 10),), "L07001")
        if any(c(b, 7, 12, col) < c(b, 7, 13, col) for col in range(1, 10)):
            out.add("L07002")
        if b["formas"] == "D" and c(b, 7, 12, 10) != c(b, 7, 13, 9):
            out.add("L07003")
        if c(b, 7, 12, 9) != sum(c(b, 7, 12, col) for col in range(1, 9)):
            out.add("L07004")
        if sum(c(b, 8, 11, col) for col in range(1, 8)) > 0:
            out.add("L08001")
        for row in range(1, 12):
            if c(b, 8, row, 8) == c(b, 8, row, 9) and sum(c(b, 8, row, col) for col in range(1, 8)):
                out.add("L08002")
        any_less(b, 9, range(1, 11), ((1, 2),), "L09001")
        if c(b, 10, 0, 1) < c(b, 10, 0, 5):
            out.add("L10004")
    for e in E:
        a1, a2, a3, a4 = (c(e, 10, 0, col) for col in range(1, 5))
        for code, broken in (("L10001", a1 < a2 or a1 < a3), ("L10002", a3 < a4 or a2 < a4),
                             ("L10003", (a1 == a3 and a2 != a4) or a1 - a2 < a3 - a4),
                             ("L10005", a1 == 0)):
            if broken:
                out.add(code)
    return out


def girls_and_boys(a, b, x, y):
    """A part pair (x, y) of a whole pair (a, b) fails when it is all of it but its girls are not,
    or when it holds more boys."""
    return (a == x and b != y) or a - b < x - y


def table_11_rows(k, C):
    """Each part of a row's pupils against all of them, column 34, and year 1 against the new
    entrants."""
    parts = [(3, 4), (5, 6), (7, 8), (9, 10), (11, 12), (13, 14), (15, 16), (17, 18), (30, 31),
             (32, 33)]
    for r in C:
        for row in range(1, 10):
            p, g = c(r, 11, row, 1), c(r, 11, row, 2)
            for x, y in parts:
                if girls_and_boys(p, g, c(r, 11, row, x), c(r, 11, row, y)):
                    fail(k, f"girls and boys of columns {x}/{y} in row {row}")
            if c(r, 11, row, 34) > p:
                fail(k, f"column 34 above all pupils in row {row}")
        if c(r, 11, 1, 1) and c(r, 11, 1, 34) < c(r, 11, 1, 26):
            fail(k, "column 34 below column 26")
        if girls_and_boys(c(r, 11, 2, 1), c(r, 11, 2, 2), c(r, 11, 1, 19), c(r, 11, 1, 20)):
            fail(k, "girls and boys of the new entrants")


# Kind, categories, the youngest rows without pupils (up to zero_last) and the next row, where at
# most three may stand.
AGES = [(kind, "pupils", z, z + 1) for kind, z in
        (("1PX", 5), ("2VX", 5), ("3GX", 4), ("3VX", 5), ("4VX", 7), ("5VX", 9), ("6VX", 9))] + \
    [(kind, "lower", 0, 1) for kind in ("3G6", "3G8", "6V8")] + \
    [("3G6", "upper", 4, 5), ("3G8", "upper", 4, 5), ("6V8", "upper", 5, 6)] + \
    [(kind, "graduates", z, z + 1) for kind, z in
     (("1PX", 7), ("2VX", 7), ("3GX", 8), ("3VX", 9), ("4VX", 9), ("5VX", 10), ("6VX", 10),
      ("3G6", 8), ("3G8", 8), ("6V8", 8))]


def in_group(kto, group):
    return {"pupils": kto != "ABSO", "lower": kto[2:] in ("14", "VO"), "upper": kto[2:] == "58",
            "graduates": kto == "ABSO"}[group]


def table_12_ages(k, D):
    """The ages each kind of study and category may have, graduates in rows 09 and 10, and no
    integrated pupils in the external form."""
    for r in D:
        kto, kind = r["kto"], r["p1200_a"]
        s = [0] + [n(r[f"p12{row:02}_s"]) for row in range(1, 26)]
        for kd, group, zero_last, bound in AGES:
            if kd == kind and in_group(kto, group):
                if sum(s[1:zero_last + 1]) or s[bound] > 3:
                    fail(k, f"ages of {kto} {kind}")
        if kto == "ABSO" and kind[0] == "3" and (s[9] + s[10] or s[25] == s[10]):
            fail(k, "graduates in rows 09 and 10")
        if r["formas"] == "E" and kto.startswith("IN") and s[25]:
            fail(k, "integrated pupils in the external form")


clean = [k for k in by_school[""] if k not in planted] if mode != "planted" else []
if mode != "planted" and len(clean) < 600:
    fail("count", f"only {len(clean)} clean schools")

for k in clean:
    h = by_school[""][k]
    rg = reg_by.get(k, [])
    if len(h) != 1 or len(rg) != 1:
        fail(k, "not one header and one register row")
        continue
    h, rg = h[0], rg[0]
    kind = rg["druhsk"]
    if not ("320" < kind < "700"):
        fail(k, "register kind out of range")
    # Identification: year, month, codes against lists and register, flag pairs.
    for part, rows in [(t, by_school[t].get(k, [])) for t in tables]:
        for r in rows:
            if r["rok"] != year:
                fail(k, f"rok in bqn_01{part}")
    if h["mesiac"] != "09":
        fail(k, "mesiac")
    for field, lst in [("icoz", "zriadova"), ("icrkoko", "icrkoko"), ("druhsk", "druhsk"),
                       ("vyujaz", "vyujaz"), ("formaz", "forma"), ("zriadz", "zriadz")]:
        if h[field] not in keys[lst] or h[field] != rg[field]:
            fail(k, f"header {field}")
    f, z = h["formaz"], h["zriadz"]
    if (f in ("801", "803") and z[0] != "2") or (f == "802" and z[0] != "1") or \
       (f == "721" and z[0] != "6") or (f not in ("801", "802", "803", "721") and z[0] in "126"):
        fail(k, "founder form and type")
    if rg["pozn"] != "1" or rg["datzan"].strip():
        fail(k, "register mark")
    for flag in ["formas1", "formas2", "formas3", "formas4", "formas5", "special"]:
        if h[flag] is None:
            fail(k, f"null {flag}")
    a = by_school["a"][k]
    if len(a) != 1:
        fail(k, "part A records")
        continue
    a = a[0]
    C = by_school["c"].get(k, [])
    totals = [r for r in C if r["p1100_a"] == "xxxxxxx"]
    fieldrecs = [r for r in C if r["p1100_a"] != "xxxxxxx"]
    if h["formas1"] != any(r["formas"] == "D" for r in totals):
        fail(k, "formas1")
    if h["formas2"] != any(r["formas"] == "E" for r in totals):
        fail(k, "formas2")
    for i, row in [(3, 1), (4, 2), (5, 3)]:
        if h[f"formas{i}"] != (c(a, 2, row, 2) + c(a, 2, row, 5) != 0):
            fail(k, f"formas{i}")
    if h["special"] != any(r["special"] for r in totals):
        fail(k, "special flag")
    if kind > "500" and h["special"]:
        fail(k, "special kind with special classes")
    # Staff.
    for col in range(1, 5):
        if c(a, 1, 2, col) != sum(c(a, 1, r, col) for r in (3, 4, 5)):
            fail(k, "R 0102")
        if c(a, 1, 6, col) != c(a, 1, 7, col) + c(a, 1, 8, col):
            fail(k, "R 0106")
        if c(a, 1, 11, col) > sum(c(a, 1, r, col) for r in (1, 2, 6, 10)):
            fail(k, "R 0111")
    for row in range(1, 15):
        if c(a, 1, row, 2) > c(a, 1, row, 1) or c(a, 1, row, 3) > c(a, 1, row, 1) or \
           c(a, 1, row, 4) > c(a, 1, row, 3):
            fail(k, f"table 01 row {row}")
        if kind < "500" and not h["special"] and (c(a, 1, row, 3) or c(a, 1, row, 4)):
            fail(k, "table 01 special teachers")
    for row in (2, 6):
        if c(a, 1, row, 1) > 3 and c(a, 1, row, 2) == 0:
            fail(k, "table 01 women")
    if c(a, 1, 9, 1) > 3 or c(a, 1, 11, 1) > 2:
        fail(k, "p0109/p0111")
    if kind[:2] not in ("32", "34", "50", "60", "57", "67") and c(a, 1, 4, 1) + c(a, 1, 8, 1) == 0:
        fail(k, "p0104+p0108")
    # Tables 02, 03.
    for row in (1, 2, 3):
        for x, y, z in ((1, 2, 3), (4, 5, 6)):
            if c(a, 2, row, z) > c(a, 2, row, y) or (c(a, 2, row, x) > 0 and c(a, 2, row, y) == 0) \
               or (c(a, 2, row, x) and c(a, 2, row, x) == c(a, 2, row, y)):
                fail(k, f"table 02 row {row}")
    if not kind.startswith("33") and c(a, 2, 2, 5):
        fail(k, "p0202_05")
    pairs = [(1, 2), (1, 3), (1, 5), (1, 6), (2, 2), (2, 3), (2, 5), (2, 6)]
    for i, (row, col) in enumerate(pairs):
        if c(a, 2, row, col) != c(a, 3, 19, i + 1):
            fail(k, "table 02 against 03")
    for col in range(1, 9):
        if c(a, 3, 19, col) != sum(c(a, 3, r, col) for r in range(1, 19)):
            fail(k, "R 0319")
    for row in range(1, 20):
        for col in (2, 4, 6, 8):
            if c(a, 3, row, col) > c(a, 3, row, col - 1):
                fail(k, "table 03 pair")
    # Tables 04, 05, 06.
    F = by_school["f"].get(k, [])
    if len(F) != 1:
        fail(k, "part F records")
    elif not h["formas1"] and sum(c(F[0], 4, r, 1) for r in range(1, 19)):
        fail(k, "table 04 without day form")
    elif h["druhsk"] == "487" and c(F[0], 4, 17, 1) == 0:
        fail(k, "p0417")
    if not c(a, 5, 2, 1) < c(a, 5, 1, 1) or c(a, 5, 3, 1) > c(a, 5, 1, 1) or \
       (c(a, 5, 4, 1) > 0) != (c(a, 5, 5, 1) > 0):
        fail(k, "table 05")
    for x, y in ((1, 3), (2, 4), (5, 6)):
        if (c(a, 6, x, 1) > 0) != (c(a, 6, y, 1) > 0):
            fail(k, "table 06 pairs")
    for x, y in ((1, 3), (2, 4)):
        if c(a, 6, x, 1) and not 100 <= c(a, 6, y, 1) / c(a, 6, x, 1) <= 1200:
            fail(k, "table 06 ratio")
    if c(a, 6, 5, 1) and c(a, 6, 6, 1) and not 4 <= c(a, 6, 6, 1) / c(a, 6, 5, 1) <= 14:
        fail(k, "table 06 ratio 0606")
    if (c(a, 6, 1, 1) == c(a, 6, 2, 1)) != (c(a, 6, 3, 1) == c(a, 6, 4, 1)):
        fail(k, "table 06 equality")
    # Table 11.
    groups = collections.defaultdict(list)
    for r in C:
        if r["special"] and r["formas"] != "D":
            fail(k, "special external")
        groups[(r["formas"], r["special"])].append(r)
    vy = rg["vyujaz"]
    langs = set()
    for r in fieldrecs:
        code = r["p1100_a"]
        if code not in odbor or odbor[code]["nazov"] != r["p1100_b"]:
            fail(k, f"field {code}")
        for field, lst in (("p1100_c", "druhst"), ("p1100_d", "dlzkast"), ("p1100_e", "jazykst"),
                           ("postih", "postih")):
            if r[field] not in keys[lst]:
                fail(k, f"{field} {r[field]}")
        e = r["p1100_e"]
        langs.add(e)
        ok = {"200": e == "20", "300": e == "30", "230": e in ("20", "30"),
              "240": e in ("20", "40"), "260": e in ("20", "60")}.get(vy, vy > "390" and e == vy[:2])
        if not ok:
            fail(k, f"language {e} in school {vy}")
        if kind[:2] in ("50", "60", "56", "66") and (odbor[code]["i_sp"] != "Z" or code[4] not in "02EG"):
            fail(k, "special school field")
        if kind > "500" and r["postih"] == "X":
            fail(k, "postih X above 500")
        if kind < "500" and r["postih"] != "X" and not h["special"]:
            fail(k, "postih without special flag")
        kd, d, lvl, fm = r["p1100_c"], r["p1100_d"], code[4], r["formas"]
        allowed = {"1PX": "123", "3GX": "45", "3VX": "45", "3G6": "6", "3G8": "8", "4VX": "123",
                   "5VX": "123", "6VX": "1236", "6V8": "8"}
        if kd == "2VX":
            allowed_d = ("1234" if kind[-1] in "23" else "123") if kind > "500" else ("123" if fm == "E" else "3")
        else:
            allowed_d = allowed[kd]
        if d not in allowed_d:
            fail(k, f"length {d} of {kd}")
        letters = {"1PX": "EF", "2VX": "HGI", "3GX": "5J", "3G6": "5J", "3G8": "5J", "3VX": "6KM",
                   "4VX": "L", "5VX": "N", "6VX": "7Q", "6V8": "7Q"}
        if lvl not in letters[kd] or lvl.isdigit() or (lvl in "EG" and kind < "500"):
            fail(k, f"level {lvl} of {kd}")
        if kd == "1PX" and fm == "E":
            fail(k, "1PX external")
        years = [c(r, 11, 1 + y, 1) for y in range(1, 9)]
        if any(years[int(d):]):
            fail(k, "pupils beyond the length")
        s2327 = sum(c(r, 11, 1, col) for col in range(23, 28))
        if kd in ("1PX", "2VX") and fm == "D" and c(r, 11, 1, 1) and not s2327 and code != "6492E00":
            fail(k, "L11120")
        if lvl == "K" and fm == "D" and c(r, 11, 1, 1) and not s2327:
            fail(k, "L11121")
        if lvl == "M" and fm == "D" and c(r, 11, 4, 1) and not s2327 and not code.startswith("82"):
            fail(k, "L11127")
        if kd[:2] in ("3G", "5V", "6V") and c(r, 11, 1, 34):
            fail(k, "column 34")
    if vy[-2:] != "00" and vy[0] != "8" and fieldrecs and len(langs) < 2:
        fail(k, "bilingual school with one language")
    for (fm, sp), rows in groups.items():
        tot = [r for r in rows if r["p1100_a"] == "xxxxxxx"]
        if len(tot) != 1:
            fail(k, "school total record")
            continue
        tot = tot[0]
        if (tot["p1100_b"], tot["p1100_c"], tot["p1100_d"], tot["p1100_e"]) != ("spolu", "xxx", "x", "xx"):
            fail(k, "total type values")
        for name in tot:
            if name.startswith("p11") and name[4] != "0":
                if n(tot[name]) != sum(n(r[name]) for r in rows if r is not tot):
                    fail(k, f"total {name}")
    for r in C:
        fm = r["formas"]
        if c(r, 11, 1, 1) + c(r, 11, 1, 21) == 0:
            fail(k, "empty record")
        for col in list(range(1, 19)):
            if c(r, 11, 1, col) != sum(c(r, 11, row, col) for row in range(2, 10)):
                fail(k, f"R 1101 column {col}")
        if c(r, 11, 1, 1) != sum(c(r, 11, 1, col) for col in range(23, 29)):
            fail(k, "columns 23-28")
        if c(r, 11, 1, 29) > c(r, 11, 1, 1) or not c(r, 11, 1, 26) <= c(r, 11, 1, 34) <= c(r, 11, 1, 1):
            fail(k, "columns 29, 34")
        if c(r, 11, 2, 1) != c(r, 11, 2, 3) + c(r, 11, 1, 19) or c(r, 11, 2, 2) != c(r, 11, 2, 4) + c(r, 11, 1, 20):
            fail(k, "new entrants")
        if fm == "E" and (c(r, 11, 8, 1) + c(r, 11, 9, 1)):
            fail(k, "external years 7, 8")
        for row in range(1, 10):
            p, g = c(r, 11, row, 1), c(r, 11, row, 2)
            for odd in list(range(1, 23, 2)) + [30, 32]:
                if exists(r, 11, row, odd + 1) and c(r, 11, row, odd + 1) > c(r, 11, row, odd):
                    fail(k, f"girls above all in column {odd}")
            cat = sum(c(r, 11, row, col) for col in (5, 7, 9, 11, 13, 15, 17, 30))
            catg = sum(c(r, 11, row, col) for col in (6, 8, 10, 12, 14, 16, 18, 31))
            if p and (c(r, 11, row, 3) >= p or cat >= p or c(r, 11, row, 32) >= p):
                fail(k, f"parts of row {row}")
            if g and (c(r, 11, row, 4) >= g or catg >= g or c(r, 11, row, 33) >= g):
                fail(k, f"girls' parts of row {row}")
            if fm == "E" and sum(c(r, 11, row, col) for col in range(5, 19)):
                fail(k, "external categories")
    table_11_rows(k, C)
    # Table 12 against table 11.
    D = by_school["d"].get(k, [])
    table_12_ages(k, D)
    for r in D:
        if r["kto"] not in ("STUD", "ST14", "ST58", "INTG", "IN14", "IN58", "NOVO", "ABSO") or \
           r["p1200_a"] not in keys["druhst"]:
            fail(k, "table 12 type values")
        for half in "sd":
            if n(r[f"p1225_{half}"]) != sum(n(r[f"p12{row:02}_{half}"]) for row in range(1, 25)):
                fail(k, "R 1225")
        for row in range(1, 26):
            if n(r[f"p12{row:02}_d"]) > n(r[f"p12{row:02}_s"]):
                fail(k, "L12001")
    dkey = {(r["formas"], r["special"], r["p1200_a"], r["kto"]): r for r in D}
    for (fm, sp, kd, kto), r in dkey.items():
        whole = {"NOVO": ["STUD", "ST14"] if kd[-1] in "68" else ["STUD"], "INTG": ["STUD"],
                 "IN14": ["ST14", "INTG"], "IN58": ["ST58", "INTG"]}.get(kto, [])
        for w in whole:
            W = dkey.get((fm, sp, kd, w))
            if W is None:
                fail(k, f"{kto} without {w}")
                continue
            for row in range(1, 26):
                Pa, Pg, Wa, Wg = (n(r[f"p12{row:02}_s"]), n(r[f"p12{row:02}_d"]),
                                  n(W[f"p12{row:02}_s"]), n(W[f"p12{row:02}_d"]))
                if Pa > Wa or Pg > Wg or (Wa == Pa and Wg != Pg) or Wa - Wg < Pa - Pg:
                    fail(k, f"{kto} in {w} row {row}")
    for (fm, sp), rows in groups.items():
        frs = [r for r in rows if r["p1100_a"] != "xxxxxxx"]
        for kd in {r["p1100_c"] for r in frs}:
            kr = [r for r in frs if r["p1100_c"] == kd]
            def sum11(rows_, cols):
                return sum(c(r, 11, row, col) for r in kr for row in rows_ for col in cols)
            lower = {"8": (range(2, 6), range(6, 10)), "6": (range(2, 4), range(4, 8))}.get(kd[-1])
            want = {"STUD": (sum11([1], [1]), sum11([1], [2])),
                    "INTG": (sum11([1], [5, 7, 9, 11, 13, 15, 17, 30]), sum11([1], [6, 8, 10, 12, 14, 16, 18, 31])),
                    "NOVO": (sum11([1], [19]), sum11([1], [20])),
                    "ABSO": (sum11([1], [21]), sum11([1], [22]))}
            if lower:
                want["ST14"] = (sum11(lower[0], [1]), sum11(lower[0], [2]))
                want["ST58"] = (sum11(lower[1], [1]), sum11(lower[1], [2]))
                want["IN14"] = (sum11(lower[0], [5, 7, 9, 11, 13, 15, 17, 30]), sum11(lower[0], [6, 8, 10, 12, 14, 16, 18, 31]))
                want["IN58"] = (sum11(lower[1], [5, 7, 9, 11, 13, 15, 17, 30]), sum11(lower[1], [6, 8, 10, 12, 14, 16, 18, 31]))
            for kto, (all_, girls) in want.items():
                r = dkey.get((fm, sp, kd, kto))
                got = (n(r["p1225_s"]), n(r["p1225_d"])) if r else (0, 0)
                if got != (all_, girls):
                    fail(k, f"table 12 {kto} {kd} {got} != {(all_, girls)}")
    # Part B: classes, languages, citizenship, foreigners.
    B = by_school["b"].get(k, [])
    E = by_school["e"].get(k, [])
    for r in B:
        fm, sp = r["formas"], r["special"]
        rows07 = range(1, 12)
        for row in range(1, 14):
            if c(r, 7, row, 9) != sum(c(r, 7, row, col) for col in range(1, 9) if exists(r, 7, row, col)):
                fail(k, f"R 07{row:02} column 09")
            if c(r, 7, row, 10) > c(r, 7, row, 9):
                fail(k, "table 07 column 10")
        if fm == "D":
            for col in range(1, 11):
                if exists(r, 7, 12, col) and c(r, 7, 12, col) != sum(c(r, 7, row, col) for row in rows07 if exists(r, 7, row, col)):
                    fail(k, f"R 0712 column {col}")
            if c(r, 7, 12, 10) != c(r, 7, 13, 9):
                fail(k, "p0712_10 = p0713_09")
        for col in range(1, 10):
            if c(r, 7, 13, col) > c(r, 7, 12, col):
                fail(k, "R 0713")
        if fm == "E":
            if sum(c(r, 7, row, 9) for row in rows07) or c(r, 8, 12, 9) + c(r, 9, 10, 1) + c(r, 10, 0, 1):
                fail(k, "external part B")
        for col in range(1, 10):
            if c(r, 8, 12, col) != sum(c(r, 8, row, col) for row in range(1, 12)):
                fail(k, "R 0812")
        for row in range(1, 13):
            if c(r, 8, row, 9) != sum(c(r, 8, row, col) for col in range(1, 9)):
                fail(k, "table 08 column 09")
            if (row == 11 or c(r, 8, row, 8) == c(r, 8, row, 9)) and sum(c(r, 8, row, col) for col in range(1, 8)):
                fail(k, "table 08 languages")
        for col in (1, 2):
            if c(r, 9, 10, col) != sum(c(r, 9, row, col) for row in range(1, 10)):
                fail(k, "R 0910")
        for row in range(1, 11):
            if c(r, 9, row, 2) > c(r, 9, row, 1):
                fail(k, "table 09 column 02")
        if c(r, 10, 0, 5) > c(r, 10, 0, 1):
            fail(k, "p1000_05")
        mine = [e for e in E if e["formas"] == fm and e["special"] == sp]
        for col in range(1, 5):
            if c(r, 10, 0, col) != sum(c(e, 10, 0, col) for e in mine):
                fail(k, f"table 10 column {col}")
        if fm == "D":
            tot = [t for t in totals if t["formas"] == "D" and t["special"] == sp]
            frs = [t for t in fieldrecs if t["formas"] == "D" and t["special"] == sp]
            pupils = c(tot[0], 11, 1, 1) if tot else 0
            if c(r, 9, 10, 1) + c(r, 10, 0, 1) != pupils:
                fail(k, "table 09 + 10 against table 11")
            minority = sum(c(t, 11, 1, 1) for t in frs if t["p1100_e"][0] not in "2x")
            if c(r, 9, 10, 2) + c(r, 10, 0, 5) != minority:
                fail(k, "table 09 column 02 against table 11")
    for e in E:
        a1, a2, a3, a4 = (c(e, 10, 0, col) for col in range(1, 5))
        if not (a1 > 0 and a2 <= a1 and a3 <= a1 and a4 <= a2 and a4 <= a3 and a1 - a2 >= a3 - a4
                and (a3 != a1 or a4 == a2)):
            fail(k, "table 10 record")
        if e["p1000_a"] not in staty or staty[e["p1000_a"]] != e["p1000_b"] or \
           e["p1000_c"] not in keys["druhst"] or e["p1000_d"] not in keys["dlzkast"]:
            fail(k, "table 10 codes")
        if e["special"] and e["formas"] != "D":
            fail(k, "special external")
        kr = [t for t in fieldrecs if t["formas"] == e["formas"] and t["special"] == e["special"]
              and t["p1100_c"] == e["p1000_c"]]
        y = int(e["p1000_d"])
        if a1 > sum(c(t, 11, 1 + y, 1) for t in kr) or a2 > sum(c(t, 11, 1 + y, 2) for t in kr):
            fail(k, "table 10 above table 11")
    school_level(k, rg, a, F, B, C)
    age_structure_pairs(k, C, D)

    for code in sorted(sum_codes(by_school["a"].get(k, []), B, C, D, E) |
                       logic1_codes(by_school["a"].get(k, []), B, E)):
        fail(k, f"{code} broken")

# ---- Classes and foreign-language learners against pupils -----------------------------------

def ratio_band(kind, year_column):
    """The pupils-per-class band of a school kind, or None; a kind 56N or 66N takes band 5."""
    ten = ("50", "60", "55", "65", "57", "67", "58", "68", "59", "69")
    if kind in ("561", "661"):
        return 5, 16
    if kind[:2] in ("56", "66") and kind[-1] not in "1N":
        return 5, 10
    if kind[:2] in ten and kind[-1] == "5":
        return (5 if year_column else 3), 14
    if kind[:2] in ten and kind[-1] in "12346789":
        return (5 if year_column else 3), 12
    if kind < "500" or kind[-1] == "N":
        return 10, 38
    return None


def pupils_against_classes(k, what, pupils, classes, columns, threshold, band):
    """pupils and classes: per column the sum and the cell, None for a missing side."""
    for col in columns:
        p = pupils[col] if pupils else None
        cl = classes[col] if classes else None
        if cl and not p:
            fail(k, f"{what} column {col}: classes without pupils")
        if (p or 0) > threshold and not cl:
            fail(k, f"{what} column {col}: pupils without classes")
        limits = band(col)
        if pupils and cl and limits and not limits[0] <= p / cl <= limits[1]:
            fail(k, f"{what} column {col}: {p}/{cl} pupils per class")


def classes_against_pupils(k):
    kind = reg_by[k][0]["druhsk"]
    B = by_school["b"].get(k, [])
    C = [r for r in by_school["c"].get(k, []) if c(r, 11, 1, 1) > 0]
    fields = [r for r in C if r["p1100_a"] != "xxxxxxx"]

    def sums(rows, cols):
        if not rows:
            return None
        return {col: sum(c(r, 11, 1 if col >= 9 else col + 1, 1) for r in rows) for col in cols}

    rows = {1: ("3G8", None), 2: ("3G6", None), 3: ("3GX", None), 4: ("3VX", None),
            5: ("6V8", None), 6: ("6VX", None), 7: ("5VX", None), 8: ("4VX", None),
            9: ("2VX", "34"), 10: ("2VX", "12"), 11: ("1PX", None)}
    open_band = lambda col: (5, 38)
    for sp in {r["special"] for r in B + fields if r["formas"] == "D"}:
        day = [r for r in B if r["formas"] == "D" and r["special"] == sp]
        mine = [r for r in fields if r["formas"] == "D" and r["special"] == sp]
        other = [r for r in mine if r["p1100_e"][0] != "2"]
        for row, (kd, lengths) in rows.items():
            of = [r for r in mine if r["p1100_c"] == kd and (not lengths or r["p1100_d"] in lengths)]
            cols = [9] + [col for col in range(1, 9) if day and exists(day[0], 7, row, col)]
            cls = {col: sum(c(r, 7, row, col) for r in day) for col in cols}
            strict = row <= 5
            pupils_against_classes(k, f"R 07{row:02}", sums(of, cols),
                                   cls if cls[9] else None, cols, 10,
                                   lambda col: ratio_band(kind, strict and col < 9))
            of_other = [r for r in of if r["p1100_e"][0] != "2"]
            c10 = {10: sum(c(r, 7, row, 10) for r in day)} if sum(c(r, 7, 12, 10) for r in day) else None
            pupils_against_classes(k, f"column 10 of R 07{row:02}", sums(of_other, [10]), c10,
                                   [10], 10, open_band)
        cols = list(range(1, 10))
        c13 = {col: sum(c(r, 7, 13, col) for r in day) for col in cols}
        pupils_against_classes(k, "R 0713", sums(other, cols), c13 if c13[9] else None, cols, 10,
                               open_band)
        if any(r["p1100_a"] == "6492000" for r in fields if r["formas"] == "D") and \
           any(c(r, 7, 12, 9) == 0 for r in day):
            fail(k, "field 6492000 without classes")
    ext = [r for r in B if r["formas"] == "E"]
    ext_totals = [r for r in C if r["formas"] == "E" and r["p1100_a"] == "xxxxxxx"]
    cols = list(range(1, 10))
    c12 = {col: sum(c(r, 7, 12, col) for r in ext) for col in cols}
    pupils_against_classes(k, "external R 0712", sums(ext_totals, cols), c12 if c12[9] else None,
                           cols, 15, open_band)
    ext_other = [r for r in fields if r["formas"] == "E" and r["p1100_e"][0] != "2"]
    pupils_against_classes(k, "external column 10", sums(ext_other, [10]),
                           {10: sum(c(r, 7, 12, 10) for r in ext)} if ext else None, [10], 10,
                           open_band)


def learners_against_pupils(k):
    B = by_school["b"].get(k, [])
    fields = [r for r in by_school["c"].get(k, []) if r["p1100_a"] != "xxxxxxx" and r["formas"] == "D"]
    rows = {1: [("3G8", None, range(2, 6)), ("3G6", None, range(2, 4))],
            2: [("3GX", None, [1]), ("3G8", None, range(6, 10)), ("3G6", None, range(4, 8))],
            3: [("3VX", None, [1])], 4: [("6V8", None, range(2, 6))],
            5: [("6V8", None, range(6, 10))], 6: [("6VX", None, [1])], 7: [("5VX", None, [1])],
            8: [("4VX", None, [1])], 9: [("2VX", "34", [1])], 10: [("2VX", "12", [1])],
            11: [("1PX", None, [1])]}
    for sp in {r["special"] for r in B + fields if r["formas"] == "D"}:
        day = [r for r in B if r["formas"] == "D" and r["special"] == sp]
        for row, kinds in rows.items():
            z = 0
            for r in fields:
                for kd, lengths, years in kinds:
                    if r["special"] == sp and r["p1100_c"] == kd and (not lengths or r["p1100_d"] in lengths):
                        z += sum(c(r, 11, y, 1) for y in years)
            learners = [r for r in day if c(r, 8, row, 9) > 0]
            if z and not learners:
                fail(k, f"R 08{row:02}: pupils without learners")
            if learners and not z:
                fail(k, f"R 08{row:02}: learners without pupils")
            for r in learners if z else []:
                none = c(r, 8, row, 8)
                if any(c(r, 8, row, col) > z - none for col in range(1, 8)) or none > z or \
                   z > c(r, 8, row, 9) or (row == 2 and 2 * z > c(r, 8, row, 9)):
                    fail(k, f"R 08{row:02} against its {z} pupils")


for k in clean:
    if len(reg_by.get(k, [])) == 1:
        classes_against_pupils(k)
        learners_against_pupils(k)

# The planted faults, each as the data must show it.
deleted = {t: collections.Counter(r["kodsko"] for r in load(f"bqn_01{t}.dbf", deleted=True))
           for t in tables}
live_codes = {t: set(by_school[t]) for t in tables}
if mode != "relations" and not all(deleted.values()):
    fail("deleted", "some input table holds no deleted record")
def typed(value):
    """A planted value as the reader gives it back: flags T and F as booleans, numbers as int."""
    if value in ("T", "F"):
        return value == "T"
    if value.isdigit():
        return int(value)
    return value


def selected(rows, which):
    if which == "first":
        return rows[:1]
    if len(which) == 6 and which.startswith("field") and which[5].isdigit():
        rows = [r for r in rows if r["p1100_a"] != "xxxxxxx"]
        return rows[int(which[5]) - 1:int(which[5])]
    if ":" in which:
        kto, kind = which.split(":")
        return [r for r in rows if r["kto"] == kto and r["p1200_a"] == kind]
    if which in ("day", "external"):
        return [r for r in rows if r["formas"] == which[0].upper()]
    if which in ("field", "fields"):
        rows = [r for r in rows if r["p1100_a"] != "xxxxxxx"]
        return rows[:1] if which == "field" else rows
    if which == "total":
        return [r for r in rows if r["p1100_a"] == "xxxxxxx"]
    return rows


def holds(r, name, value):
    got = r[name]
    if value == "":
        return got is None or got == ""
    if isinstance(got, str):
        return got == value
    return got == typed(value)


for k, faults in (planted.items() if mode != "relations" else []):
    rg = reg_by.get(k, [])
    h = by_school[""].get(k, [])
    for fault, argument in faults:
        field, _, value = argument.partition("=")
        ok = True
        if fault == "deleted_copies":
            ok = all(deleted[t][k] == len(by_school[t].get(k, [])) > 0 for t in tables
                     if by_school[t].get(k))
            ok = ok and deleted[""][k] == 1
        elif fault == "register_value":
            ok = bool(rg) and all(r[field] == value for r in rg)
        elif fault == "header_value":
            ok = bool(h) and all(holds(r, field, value) for r in h) and rg and \
                rg[0].get(field) != value
        elif fault == "record_value":
            part, which, *assignments = argument.split()
            if ":" in which:  # the selected records now hold the values assigned to kto, p1200_a
                kto, kind = which.split(":")
                for name, _, value in (a.partition("=") for a in assignments):
                    if name == "kto":
                        kto = value
                    elif name == "p1200_a":
                        kind = value
                which = f"{kto}:{kind}"
            rows = selected(by_school[part].get(k, []), which)
            ok = bool(rows) and all(holds(r, name, value) for r in rows
                                    for name, _, value in (a.partition("=") for a in assignments))
        elif fault == "record_add":
            part, which, *changes = argument.split()
            rows = selected(by_school[part].get(k, []), which)
            ok = bool(rows) and all(r[change.partition("+")[0].partition("-")[0]] is not None
                                    for r in rows for change in changes)
        elif fault == "zero_table":
            part, which, table = argument.split()
            rows = selected(by_school[part].get(k, []), which)
            ok = bool(rows) and all(not n(v) for r in rows for name, v in r.items()
                                    if name.startswith(f"p{table}") and len(name) == 8)
        elif fault == "zero_copy":
            part, which = argument.split()
            rows = by_school[part].get(k, [])
            ok = any(all(not v for name, v in r.items() if name.startswith("p") and
                         isinstance(v, (int, float)) and not isinstance(v, bool)) for r in rows)
        elif fault == "closure_date":
            ok = bool(rg) and all(r["datzan"] == f"{int(year) - 1}{argument}" for r in rg)
        elif fault == "kind_both":
            ok = bool(rg) and bool(h) and rg[0]["druhsk"] == argument == h[0]["druhsk"]
        elif fault == "not_in_register":
            ok = not rg and bool(h)
        elif fault == "no_data":
            ok = bool(rg) and not any(k in live_codes[t] for t in tables)
        elif fault == "no_header":
            ok = bool(rg) and not h and k in live_codes["a"] and k in live_codes["c"]
        elif fault == "register_duplicate":
            ok = len(rg) == 2 and bool(h)
        elif fault == "null_flag":
            ok = bool(h) and h[0][argument] is None
        elif fault == "blank_zero_cells":
            raw = dbfread.DBF(find(folder, "bqn_01a.dbf"), encoding="cp1250", raw=True)
            ok = any(r["kodsko"].decode().strip() == k and any(
                v.strip() == b"" for name, v in r.items() if name.startswith("p")) for r in raw)
        else:
            ok = False
        if not ok:
            fail(k, f"planted fault {fault} {argument} not in the data")

for p in problems[:60]:
    print(p)
if problems:
    print(f"{len(problems)} problems")
sys.exit(1 if problems else 0)
