"""Plans the planted faults of the logical rules of tables 11 and 12: for every code one clean
school and a mutation of its records, with the codes it must cause. Values come from the school's
own records, so after a change of the generator the block is planned anew.

usage: plan_logic_faults.py FOLDER PLANTED_TSV > block
FOLDER is a sample folder the tool wrote; every school of PLANTED_TSV is left alone (so a new
block takes other schools than the block it replaces). The output replaces that block."""
import collections
import os
import sys

import dbfread

F, planted_file = sys.argv[1:3]
HEADER = ("# The logical rules of tables 11 and 12 (L11001 .. L11038, L11101 .. L11127, L12001 .. "
          "L12011): one school a fault; a field change is carried into row 1101 and the school "
          "total where a sum holds them.")

def load(n, sub=None):
    base = os.path.join(F, sub) if sub else F
    for e in os.listdir(base):
        if e.lower() == n.lower():
            return [dict(r) for r in dbfread.DBF(os.path.join(base, e), encoding='cp1250')]

used = set(l.split('\t')[0] for l in open(planted_file, encoding='utf-8')
           if l.strip() and not l.startswith('#'))
reg = {r['kodsko']: r for r in load('register.dbf', 'CISELNIK')}
C = collections.defaultdict(list)
for r in load('BQN_01C.dbf'):
    C[r['kodsko']].append(r)
D = collections.defaultdict(list)
for r in load('Bqn_01d.dbf'):
    D[r['kodsko']].append(r)

def n(v): return v or 0
def cn(row, col): return f"p11{row:02}_{col:02}"
def c(r, row, col): return n(r.get(cn(row, col)))
def fields(k): return [r for r in C[k] if r['p1100_a'] != 'xxxxxxx']
def totals(k): return [r for r in C[k] if r['p1100_a'] == 'xxxxxxx']
def groups(k): return sorted({(r['formas'], bool(r['special'])) for r in C[k]})
def kind(k): return reg[k]['druhsk']
def single_day(k): return groups(k) == [('D', False)] and kind(k) < '500'

schools = sorted(k for k in C if k not in used and k in reg)
lines = []

def pick(pred):
    for k in schools:
        if k in used: continue
        try:
            ok = pred(k)
        except (IndexError, KeyError):
            ok = False
        if ok:
            used.add(k)
            return k
    raise SystemExit('no school for ' + str(pred))

class Plan:
    """Changes to a school's records, each cell to its new value, mirrored where sums need it."""
    def __init__(self, k):
        self.k = k
        self.changes = collections.OrderedDict()  # (part, which) -> {cell: value}
        self.recs = {}
    def set(self, part, which, rec, name, value):
        self.recs[(part, which)] = rec
        d = self.changes.setdefault((part, which), collections.OrderedDict())
        d[name] = value
    def cur(self, part, which, rec, name):
        d = self.changes.get((part, which), {})
        return d.get(name, n(rec.get(name)))
    def cell(self, which, rec, row, col, value, total=True):
        """Sets a table-11 cell; row 1101 and the school total follow where a sum rule holds."""
        delta = value - self.cur('c', which, rec, cn(row, col))
        self.set('c', which, rec, cn(row, col), value)
        if row != 1 and col <= 18:
            self.set('c', which, rec, cn(1, col), self.cur('c', which, rec, cn(1, col)) + delta)
        if total and (col <= 18 or row == 1):
            t = [x for x in totals(self.k) if x['formas'] == rec['formas'] and x['special'] == rec['special']][0]
            tw = 'total' if len(totals(self.k)) == 1 else 'external'
            self.set('c', tw, t, cn(row, col), self.cur('c', tw, t, cn(row, col)) + delta)
            if row != 1 and col <= 18:
                self.set('c', tw, t, cn(1, col), self.cur('c', tw, t, cn(1, col)) + delta)
    def age(self, which, rec, row, half, value):
        name = f"p12{row:02}_{half}"
        delta = value - self.cur('d', which, rec, name)
        self.set('d', which, rec, name, value)
        tot = f"p1225_{half}"
        self.set('d', which, rec, tot, self.cur('d', which, rec, tot) + delta)
    def emit(self, what, codes):
        first = True
        for (part, which), d in self.changes.items():
            arg = f"{part} {which} " + " ".join(f"{a}={b}" for a, b in d.items())
            finds = ' '.join(codes) if first else ''
            lines.append(f"{self.k}\trecord_value\t{arg}\t{what if first else '...'}\t{finds}")
            first = False

def F(k): return fields(k)[0]

def row_with(rec, pred, rows=range(3, 10)):
    for row in rows:
        if pred(row): return row
    raise KeyError

cats = [(5, 6), (7, 8), (9, 10), (11, 12), (13, 14), (15, 16), (17, 18), (30, 31)]
def no_cats(r, row): return all(c(r, row, col) == 0 for p in cats for col in p)

# ---- Row template ----
k = pick(lambda k: single_day(k) and int(F(k)['p1100_d']) >= 2 and c(F(k), 3, 1) > 0)
p = Plan(k); r = F(k); p.cell('field', r, 3, 2, c(r, 3, 1) + 1)
p.emit('girls above all pupils in year 2 of a field (and in its school total): L11001, and every girls-and-boys test of that row', ['L11001', 'L11014', 'L11015', 'L11016', 'L11017', 'L11018', 'L11019', 'L11020', 'L11021', 'L11030', 'L11031'])

def girls_plus_one(code, pair, what):
    x, y = pair
    def ok(k):
        if not single_day(k): return False
        r = F(k)
        row_with(r, lambda row: c(r, row, 1) > 0 and c(r, row, x) == c(r, row, y) and c(r, row, 2) >= 3 + c(r, row, 33) and no_cats(r, row) or False)
        return True
    k = pick(ok); r = F(k)
    row = row_with(r, lambda row: c(r, row, 1) > 0 and c(r, row, x) == c(r, row, y) and c(r, row, 2) >= 3 + c(r, row, 33) and no_cats(r, row))
    p = Plan(k); p.cell('field', r, row, y, c(r, row, y) + 1)
    p.emit(f'one girl more than pupils in {what} of row 11{row:02} of a field: {code}', [code])

girls_plus_one('L11002', (3, 4), 'the repeaters')
for i, code in enumerate(['L11003', 'L11004', 'L11005', 'L11006', 'L11007', 'L11008', 'L11009']):
    girls_plus_one(code, cats[i], f'integration category {i + 1}')
girls_plus_one('L11032', (30, 31), 'the eighth integration category')
girls_plus_one('L11033', (32, 33), 'columns 32/33')

def year_row_ok(k, pred):
    r = F(k)
    return single_day(k) and any(pred(r, row) for row in range(3, 10))
def first_row(r, pred):
    return row_with(r, lambda row: pred(r, row))

pr = lambda r, row: c(r, row, 1) > 0 and c(r, row, 2) != c(r, row, 4)
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); p.cell('field', r, row, 3, c(r, row, 1))
p.emit(f'every pupil of row 11{row:02} of a field a repeater: L11010, and L11014 (not every girl a repeater)', ['L11010', 'L11014'])

pr = lambda r, row: c(r, row, 2) > 0 and c(r, row, 3) + c(r, row, 2) - c(r, row, 4) < c(r, row, 1)
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); d = c(r, row, 2) - c(r, row, 4)
p.cell('field', r, row, 3, c(r, row, 3) + d); p.cell('field', r, row, 4, c(r, row, 2))
p.emit(f'every girl of row 11{row:02} of a field a repeater, with boys left who are not: L11011', ['L11011'])

pr = lambda r, row: c(r, row, 2) >= 2 and c(r, row, 1) - c(r, row, 2) >= 1 and no_cats(r, row)
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); pp, g = c(r, row, 1), c(r, row, 2)
p.cell('field', r, row, 5, pp - g); p.cell('field', r, row, 7, g); p.cell('field', r, row, 8, g - 1)
p.emit(f'integrated pupils of two categories as many as all pupils of row 11{row:02} of a field, girls fewer: L11012', ['L11012'])

pr = lambda r, row: c(r, row, 2) >= 1 and c(r, row, 1) > c(r, row, 2) and no_cats(r, row)
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); g = c(r, row, 2)
p.cell('field', r, row, 5, g); p.cell('field', r, row, 6, g)
p.emit(f'every girl of row 11{row:02} of a field integrated, boys not: L11013', ['L11013'])

def more_boys(code, pair, what, extra_ok=lambda r, row: True):
    x, y = pair
    pr = lambda r, row: c(r, row, 2) >= 2 and c(r, row, 1) > 0 and no_cats(r, row) and extra_ok(r, row)
    k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
    p = Plan(k); pp, g = c(r, row, 1), c(r, row, 2)
    p.cell('field', r, row, x, pp - g + 1); p.cell('field', r, row, y, 0)
    p.emit(f'more boys among {what} than among all pupils of row 11{row:02} of a field: {code}', [code])

more_boys('L11014', (3, 4), 'the repeaters')
for i, code in enumerate(['L11015', 'L11016', 'L11017', 'L11018', 'L11019', 'L11020', 'L11021', 'L11030']):
    more_boys(code, cats[i], f'integration category {i + 1}')
more_boys('L11031', (32, 33), 'columns 32/33')

pr = lambda r, row: c(r, row, 1) > c(r, row, 2) > 0
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); p.cell('field', r, row, 32, c(r, row, 1)); p.cell('field', r, row, 33, c(r, row, 2))
p.emit(f'columns 32/33 of row 11{row:02} of a field equal to all pupils and girls: L11034 and L11035', ['L11034', 'L11035'])
k = pick(lambda k: year_row_ok(k, pr)); r = F(k); row = first_row(r, pr)
p = Plan(k); p.cell('field', r, row, 32, c(r, row, 2)); p.cell('field', r, row, 33, c(r, row, 2))
p.emit(f'columns 32/33 of row 11{row:02} of a field: every girl, and no boy: L11035', ['L11035'])

k = pick(lambda k: single_day(k) and int(F(k)['p1100_d']) < 8)
p = Plan(k); p.cell('field', F(k), 9, 34, 1)
p.emit('column 34 in row 1109 of a field without pupils in year 8: L11036', ['L11036'])

k = pick(lambda k: single_day(k) and c(F(k), 1, 23) >= 1 and c(F(k), 1, 34) == 0)
p = Plan(k); r = F(k); p.cell('field', r, 1, 23, c(r, 1, 23) - 1); p.cell('field', r, 1, 26, c(r, 1, 26) + 1)
p.emit('one pupil of a field moved from column 23 to 26, column 34 empty (and in the school total): L11037', ['L11037'])

k = pick(lambda k: single_day(k) and F(k)['p1100_c'] == '3GX')
p = Plan(k); p.cell('field', F(k), 1, 34, 1)
p.emit('column 34 of row 1101 in a gymnasium field (and its school total): L11038', ['L11038'])

# ---- Links ----
k = pick(lambda k: single_day(k) and c(F(k), 1, 20) >= 1)
p = Plan(k); r = F(k); p.cell('field', r, 1, 19, c(r, 1, 20) - 1)
p.emit('new entrants fewer than new girls (and year 1 no longer repeaters plus entrants): L11022, L11025', ['L11022', 'L11025'])
k = pick(lambda k: single_day(k))
p = Plan(k); r = F(k); p.cell('field', r, 1, 19, c(r, 2, 1) + 1)
p.emit('new entrants above the pupils of year 1: L11023, L11025, L11027', ['L11023', 'L11025', 'L11027'])
k = pick(lambda k: single_day(k) and c(F(k), 2, 3) > 0)
p = Plan(k); r = F(k); p.cell('field', r, 1, 20, c(r, 2, 2) + 1)
p.emit('new girls above the girls of year 1: L11024, L11026', ['L11024', 'L11026'])
k = pick(lambda k: single_day(k) and c(F(k), 2, 1) - c(F(k), 2, 2) > c(F(k), 2, 3) - c(F(k), 2, 4) + 1)
p = Plan(k); r = F(k); p.cell('field', r, 2, 3, c(r, 2, 3) + 1)
p.emit('one repeater more in year 1 than year 1 minus new entrants: L11025', ['L11025'])
k = pick(lambda k: single_day(k) and c(F(k), 2, 3) > c(F(k), 2, 4) and c(F(k), 2, 4) + 1 < c(F(k), 2, 2))
p = Plan(k); r = F(k); p.cell('field', r, 2, 4, c(r, 2, 4) + 1)
p.emit('one girl repeater more in year 1 than year 1 minus new girls: L11026', ['L11026'])
k = pick(lambda k: single_day(k) and c(F(k), 2, 3) > 0 and c(F(k), 2, 3) == c(F(k), 2, 4))
p = Plan(k); r = F(k); p.cell('field', r, 1, 19, c(r, 1, 19) + 1)
p.emit('one new boy more, where every repeater of year 1 is a girl: L11025, L11027 (more boys among the entrants than in year 1)', ['L11025', 'L11027'])
k = pick(lambda k: single_day(k))
p = Plan(k); r = F(k); p.cell('field', r, 1, 22, c(r, 1, 21) + 1)
p.emit('girl graduates above the graduates of a field: L11028', ['L11028'])

def ext_single(k):
    e = [r for r in fields(k) if r['formas'] == 'E']
    return len(e) == 1 and kind(k) < '500' and not any(r['special'] for r in C[k])
k = pick(ext_single)
lines.append(f"{k}\trecord_value\tc external p1101_05=1 p1102_05=1\tan integrated pupil in the external form, in its field and its school total: L11029\tL11029")

# ---- Classification ----
def field_of(k, pred):
    for i, r in enumerate(fields(k)):
        if pred(r): return i + 1, r
    raise KeyError
def sel(i): return 'field' if i == 1 else f'field{i}'
def fo(k, pred): return field_of(k, pred)

def is_kind(*ks): return lambda r: r['p1100_c'] in ks and r['formas'] == 'D' and not r['special']
def ord_day(k): return kind(k) < '500' and not any(r['special'] for r in C[k])

k = pick(lambda k: ord_day(k) and single_day(k) and int(F(k)['p1100_d']) <= 7 and F(k)['p1100_c'] == '2VX')
r = F(k); ln = int(r['p1100_d']); p = Plan(k); p.cell('field', r, ln + 2, 1, 1)
p.emit(f'one pupil in year {ln + 1} of a field of length {ln} (and its school total): L11101', ['L11101'])
k = pick(lambda k: ord_day(k) and single_day(k))
lines.append(f"{k}\tzero_copy\tc field\ta further record of a field of study without pupils or graduates: L11102\tL11102")

def relabel(code, pred, field, value, what, codes=None, school=lambda k: True):
    k = pick(lambda k: school(k) and bool(fo(k, pred)))
    i, r = fo(k, pred)
    lines.append(f"{k}\trecord_value\tc {sel(i)} {field}={value}\t{what}: {' '.join(codes or [code])}\t{' '.join(codes or [code])}")

special = lambda k: kind(k) > '500'
relabel('L11103', lambda r: r['p1100_c'] == '1PX', 'p1100_d', '4', 'a practical field (1PX) of length 4', school=special)
relabel('L11104', is_kind('2VX'), 'p1100_d', '4', 'an apprentice field (2VX) of length 4 in the day form of an ordinary school', school=ord_day)
relabel('L11105', is_kind('3VX'), 'p1100_d', '6', 'a 3VX field of length 6')
relabel('L11106', is_kind('3G6'), 'p1100_d', '7', 'a 3G6 field of length 7')
relabel('L11107', is_kind('3G8'), 'p1100_d', '7', 'a 3G8 field of length 7, its pupils of year 8 beyond it', ['L11107', 'L11101'])
relabel('L11108', is_kind('4VX'), 'p1100_d', '4', 'a 4VX field of length 4')
relabel('L11109', is_kind('6VX'), 'p1100_d', '4', 'a 6VX field of length 4')
relabel('L11110', is_kind('6V8'), 'p1100_d', '7', 'a 6V8 field of length 7, its pupils of year 8 beyond it', ['L11110', 'L11101'])
h3 = lambda r: r['p1100_c'] == '2VX' and r['p1100_a'][4] == 'H' and r['p1100_d'] == '3' and r['formas'] == 'D'
relabel('L11111', h3, 'p1100_c', '1PX', 'an apprentice field (level H) given the kind 1PX', school=ord_day)
relabel('L11112', lambda r: r['p1100_c'] == '1PX', 'p1100_c', '2VX', 'a practical field (level E or F) given the kind 2VX', school=special)
relabel('L11113', lambda r: r['p1100_c'] == '3VX' and r['p1100_a'][4] in 'KM' and r['p1100_d'] == '4', 'p1100_c', '3GX', 'a 3VX field given the kind 3GX')
relabel('L11114', lambda r: r['p1100_c'] == '3GX', 'p1100_c', '3VX', 'a gymnasium field (level J) given the kind 3VX')
relabel('L11115', h3, 'p1100_c', '4VX', 'an apprentice field (level H) given the kind 4VX', school=ord_day)
relabel('L11116', h3, 'p1100_c', '5VX', 'an apprentice field (level H) given the kind 5VX', school=ord_day)
relabel('L11117', h3, 'p1100_c', '6VX', 'an apprentice field (level H) given the kind 6VX', school=ord_day)
relabel('L11118', lambda r: r['p1100_c'] == '2VX' and r['formas'] == 'E', 'p1100_c', '1PX', 'an external apprentice field given the kind 1PX (its level H no 1PX letter)', ['L11118', 'L11111'])

def ext_field(k):
    e = [r for r in fields(k) if r['formas'] == 'E']
    return len(e) == 1 and len(totals(k)) == 2 and ord_day(k)
k = pick(ext_field)
i, r = fo(k, lambda r: r['formas'] == 'E')
t = [x for x in totals(k) if x['formas'] == 'E'][0]
lines.append(f"{k}\trecord_value\tc external p1109_01=2 p1101_01={c(t, 1, 1) + 2}\ttwo external pupils in year 8 of a field, beyond its length, and in the external school total: L11119, L11101 ...\tL11119 L11101")
lines.append(f"{k}\trecord_value\tc {sel(i)} p1101_01={c(r, 1, 1) + 2}\t... the field's own row 1101\t")
# The external selector also takes the field; its year-8 value is the same, its row 1101 set above stays.

def training_moved(code, pred, what, school=lambda k: True):
    k = pick(lambda k: school(k) and single_day(k) and pred(F(k)) and sum(c(F(k), 1, col) for col in range(23, 28)) > 0)
    r = F(k); p = Plan(k); s = sum(c(r, 1, col) for col in range(23, 28))
    for col in range(23, 28):
        if c(r, 1, col): p.cell('field', r, 1, col, 0)
    p.cell('field', r, 1, 28, c(r, 1, 28) + s)
    p.emit(f'{what}: its pupils moved from columns 23 to 27 into column 28 (and in the school total): {code}', [code])

training_moved('L11120', h3, 'an apprentice field in the day form', school=ord_day)
training_moved('L11121', lambda r: r['p1100_c'] == '3VX' and r['p1100_a'][4] == 'K' and c(r, 1, 1) > 0, 'a field of level K in the day form')
training_moved('L11127', lambda r: r['p1100_c'] == '3VX' and r['p1100_a'][4] == 'M' and not r['p1100_a'].startswith('82') and c(r, 4, 1) > 0, 'a field of level M with pupils in year 3')

k = pick(lambda k: single_day(k) and F(k)['p1100_c'] == '3GX')
r = F(k); p = Plan(k); p.set('c', 'field', r, 'p1100_a', r['p1100_a'][:4] + '5' + r['p1100_a'][5:])
p.cell('field', r, 1, 23, c(r, 1, 28)); p.cell('field', r, 1, 28, 0)
p.emit('a gymnasium field of level letter 5, its pupils in column 23 and not 28: L11122, L11125 twice (a digit, and no listed letter), I00015 (a field code not in the list)', ['I00015', 'L11122', 'L11125'])
k = pick(lambda k: single_day(k)); r = F(k); p = Plan(k)
p.cell('field', r, 1, 24, c(r, 1, 24) + c(r, 1, 1) - sum(c(r, 1, col) for col in range(23, 28)) + 1)
p.emit('one pupil more in columns 23 to 27 than in column 01 (and in the school total): L11123', ['L11123'])
k = pick(lambda k: single_day(k)); r = F(k); p = Plan(k); p.cell('field', r, 1, 29, c(r, 1, 1) + 1)
p.emit('column 29 above all pupils (and in the school total): L11124', ['L11124'])
k = pick(lambda k: single_day(k) and F(k)['p1100_c'] == '3VX')
r = F(k)
lines.append(f"{k}\trecord_value\tc field p1100_a={r['p1100_a'][:4]}6{r['p1100_a'][5:]}\ta field of level letter 6 (a digit that 3VX allows): L11125 twice, I00015 (a field code not in the list)\tI00015 L11125")
g_of = {'2964H00': '2964G00', '4571H00': '4571G00'}
k = pick(lambda k: ord_day(k) and bool(fo(k, lambda r: r['p1100_a'] in g_of)))
i, r = fo(k, lambda r: r['p1100_a'] in g_of)
gcode = g_of[r['p1100_a']]
lines.append(f"{k}\trecord_value\tc {sel(i)} p1100_a={gcode}\ta field code of level G of the list in an ordinary school: L11126, and I00015 (the list names it otherwise)\tI00015 L11126")

# ---- Table 12 ----
def d_rec(k, kto, kind_):
    x = [r for r in D[k] if r['kto'] == kto and r['p1200_a'] == kind_]
    return x[0] if len(x) == 1 else None
def a(r, row, half): return n(r.get(f"p12{row:02}_{half}"))
def has(k, *pairs): return all(d_rec(k, kto, kd) for kto, kd in pairs)
def lacks(k, *pairs): return not any(d_rec(k, kto, kd) for kto, kd in pairs)

k = pick(lambda k: single_day(k) and has(k, ('ABSO', '3GX')))
r = d_rec(k, 'ABSO', '3GX'); p = Plan(k); p.age('ABSO:3GX', r, 11, 'd', a(r, 11, 's') + 1)
p.emit('girl graduates above the graduates in row 1211 of table 12 (a category in no pair): L12001', ['L12001'])
k = pick(lambda k: single_day(k) and has(k, ('STUD', '3GX'), ('NOVO', '3GX')) and lacks(k, ('INTG', '3GX')))
w = d_rec(k, 'STUD', '3GX'); r = d_rec(k, 'NOVO', '3GX'); p = Plan(k)
p.age('NOVO:3GX', r, 6, 's', a(w, 6, 's') + 1); p.age('NOVO:3GX', r, 6, 'd', a(w, 6, 'd') + 1)
p.emit('new entrants above all pupils in row 1206, as many boys: L12002', ['L12002'])
k = pick(lambda k: single_day(k) and has(k, ('STUD', '3GX'), ('NOVO', '3GX')) and lacks(k, ('INTG', '3GX')) and a(d_rec(k, 'STUD', '3GX'), 6, 'd') >= 1)
w = d_rec(k, 'STUD', '3GX'); r = d_rec(k, 'NOVO', '3GX'); p = Plan(k)
p.age('NOVO:3GX', r, 6, 's', a(w, 6, 's')); p.age('NOVO:3GX', r, 6, 'd', a(w, 6, 'd') - 1)
p.emit('new entrants as many as all pupils in row 1206, one girl fewer: L12003', ['L12003'])

def intg_row(k):
    for kd in ('3GX', '3VX', '2VX', '4VX'):
        r = d_rec(k, 'INTG', kd); w = d_rec(k, 'STUD', kd)
        if r and w:
            for row in range(1, 25):
                if a(r, row, 's') > 0 and a(w, row, 'd') >= 1: return kd, row, w, r
    return None
k = pick(lambda k: single_day(k) and intg_row(k) is not None)
kd, row, w, r = intg_row(k); p = Plan(k)
p.age(f'INTG:{kd}', r, row, 's', a(w, row, 's') + 1); p.age(f'INTG:{kd}', r, row, 'd', a(w, row, 'd') + 1)
p.emit(f'integrated pupils above all pupils in row 12{row:02}, as many boys: L12004', ['L12004'])
k = pick(lambda k: single_day(k) and intg_row(k) is not None)
kd, row, w, r = intg_row(k); p = Plan(k)
p.age(f'INTG:{kd}', r, row, 's', a(w, row, 's')); p.age(f'INTG:{kd}', r, row, 'd', a(w, row, 'd') - 1)
p.emit(f'integrated pupils as many as all pupils in row 12{row:02}, one girl fewer: L12005', ['L12005'])
k = pick(lambda k: single_day(k) and intg_row(k) is not None)
kd, row, w, r = intg_row(k)
lines.append(f"{k}\trecord_value\td INTG:{kd} formas=E\ta table-12 record of integrated pupils in the external form: L12006\tL12006")

k = pick(lambda k: single_day(k) and has(k, ('STUD', '3GX')))
r = d_rec(k, 'STUD', '3GX'); p = Plan(k); p.age('STUD:3GX', r, 4, 's', 1)
p.emit('a gymnasium pupil in row 1204, of an age no 3GX pupil has: L12007', ['L12007'])
k = pick(lambda k: single_day(k) and has(k, ('STUD', '3GX')))
r = d_rec(k, 'STUD', '3GX'); p = Plan(k); p.age('STUD:3GX', r, 5, 's', 4)
p.emit('four gymnasium pupils in row 1205, where three may stand: L12008', ['L12008'])
k = pick(lambda k: single_day(k) and has(k, ('ABSO', '3GX')))
r = d_rec(k, 'ABSO', '3GX'); p = Plan(k); p.age('ABSO:3GX', r, 8, 's', 1)
p.emit('a gymnasium graduate in row 1208: L12009', ['L12009'])
k = pick(lambda k: single_day(k) and has(k, ('ABSO', '2VX')))
r = d_rec(k, 'ABSO', '2VX'); p = Plan(k); p.age('ABSO:2VX', r, 8, 's', 4)
p.emit('four apprentice graduates in row 1208, where three may stand: L12010', ['L12010'])
k = pick(lambda k: single_day(k) and has(k, ('ABSO', '3VX')))
r = d_rec(k, 'ABSO', '3VX'); p = Plan(k); p.age('ABSO:3VX', r, 10, 's', 1)
p.emit('a 3VX graduate in row 1210: L12011', ['L12011'])

print('\n'.join([HEADER] + lines))
