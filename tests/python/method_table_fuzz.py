"""Calls every entry of _quorvelan's method table with argument lists drawn
from a pool of awkward values and objects in every state, and reports every
call that ends in anything but a result or one of the module's exception
classes with a text.

Run as a script (test_method_table_fuzz.py does, in a separate interpreter:
registrations and the stdout of leak messages are process-wide, and a crash
must not take pytest down):  python method_table_fuzz.py [--seed N] [--seconds S]
The last line printed is a JSON report.

Parameter types are learnt from the module's own messages: a dispatcher's
no-match text lists its prototypes, and a one-form wrapper names the type of
the first argument it refuses. Each position then gets a value of its type
most of the time (so calls get past the first conversion and into the core),
and any value of the pool otherwise. Values that would ask for a giant
allocation or hours of valid work are not drawn (see `too_costly`).
"""
import argparse
import ctypes
import gc
import json
import math
import random
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import _quorvelan as Q  # noqa: E402
import proxies as P  # noqa: E402
from test_wrappers_scores import build_molecule  # noqa: E402  (atoms with residue records, bonded)
from openeye import oechem, oegrid  # noqa: E402

# What a call may raise; everything else is a fault.
ALLOWED = (TypeError, ValueError, IndexError, OverflowError, RuntimeError, StopIteration, SystemError)
# SystemError is the text of a wrapper given a non-tuple argument list; these
# texts instead mean the entry broke the calling protocol.
PROTOCOL_BREACHES = ("result with an exception set", "without setting an error",
                     "error return without exception set")

METH_VARARGS, METH_NOARGS, METH_O = 0x1, 0x4, 0x8


class _MethodDef(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("meth", ctypes.c_void_p), ("flags", ctypes.c_int),
                ("doc", ctypes.c_char_p)]


def calling_convention(fn):
    """ml_flags of a built-in function (PyCFunctionObject: header, then m_ml)."""
    method_def = ctypes.c_void_p.from_address(id(fn) + 2 * ctypes.sizeof(ctypes.c_void_p)).value
    return _MethodDef.from_address(method_def).flags


ENTRIES = [name for name, value in vars(Q).items() if callable(value)]
CLASSES = sorted((name for name in P.CLASSES if hasattr(Q, name + "_swigregister")), key=len, reverse=True)


def class_of(name):
    """The class whose flat function `name` is, or None (module functions)."""
    bare = name[4:] if name.startswith("new_") else name[7:] if name.startswith("delete_") else name
    return next((c for c in CLASSES if bare == c or bare.startswith(c + "_")), None)


# ---- the pool ----------------------------------------------------------------

class Fresh:
    """A value made anew for every call (generators are used up by one)."""

    def __init__(self, make):
        self.make = make


class Foreign:
    """An object whose `this` is whatever it was given."""

    def __init__(self, this):
        self.this = this


class SelfThis:
    """`this` leads back to the object itself, forever."""

    @property
    def this(self):
        return self


class RaisingThis:
    @property
    def this(self):
        raise ValueError("no this here")


# Python classes that only borrow the pointer object's name (of this runtime
# version and of another): their instances hold no native address.
NamedLikePointer5 = type("SwigPyObject", (), {"__module__": "swig_runtime_data5"})
NamedLikePointer = type("SwigPyObject", (), {})


class BadSequence:
    """Claims a length, then fails while being read."""

    def __len__(self):
        return 3

    def __getitem__(self, i):
        if i == 1:
            raise KeyError("second item")
        if i > 2:
            raise IndexError(i)
        return 1.0

    def __iter__(self):
        yield 1.0
        raise KeyError("iteration broke")


class IntSub(int):
    pass


class FloatSub(float):
    pass


def failing_generator():
    yield 1.0
    raise ValueError("generator broke")


NUMBERS = [0, 1, 2, 3, -1, 7, 127, 128, 255, 256, -128, -129, 2**31 - 1, 2**31, -2**31, -2**31 - 1,
           2**32 - 1, 2**32, 2**63 - 1, 2**63, -2**63, -2**63 - 1, 2**64, 10**400, IntSub(5), True, False]
FLOATS = [0.0, -0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.7, -1.0, -2.5, 1e308, -1e308, 5e-324, 1e-300,
          math.nan, math.inf, -math.inf, FloatSub(2.0)]
STRINGS = ["", "A", "ALA", "x,y,z", "-x,y+1/2,-z", "x,y,z;-x,-y,z+1/2", "X+1/2,-Y,Z\n-x,-y,-z",
           "1/0,y,z", "x,y", "x,y,z,w", "q,r,s", ".", "x+1e400,y,z", "x,,z", ",", "\ud800", "\udcff",
           "A\x00B", "é" * 3, "a" * 1000]
OTHERS = [None, b"", b"\xff\xfe", bytearray(b"x,y,z"), object(), {}, {1: 2.0}, {"a": 1}, {1: "x"},
          set(), {1.0, 2.0}, frozenset(), range(3), range(-5, 5), [], (), [1.0], (1.0, 2.0), [1, 2, 3],
          (1.0, 2.0, 3.0), [1.0] * 4, [1.0] * 9, [1.0] * 10, [0.5] * 12, ["a", "b", "c"], [None] * 3,
          [[1.0, 2.0, 3.0]], [(1, 2.0), (3, 4.0)], [(1, 2.0, 3.0)], [math.nan] * 9, [10**400] * 3,
          [-1, 0, 1], [2**32, 1, 2], BadSequence(), Fresh(lambda: (x for x in [1.0, 2.0, 3.0])),
          Fresh(lambda: iter([1, 2, 3, 4, 5, 6, 7, 8, 9])), Fresh(failing_generator),
          Fresh(lambda: (x for x in ())), slice(None), slice(1, 3), slice(None, None, -1),
          slice(None, None, 0), slice(-10**20, 10**20, 3), slice(2**63, None), slice(1.5, 2.0),
          slice("a", "b"), slice(-1, -5, -2), Foreign(42), Foreign("this"), Foreign(None), Foreign(object()),
          Foreign(-1), Foreign(2**64), SelfThis(), RaisingThis(), TypeError("an exception"),
          NamedLikePointer5(), NamedLikePointer(), Foreign(NamedLikePointer5()), Foreign(NamedLikePointer())]

# Residues, symmetry operators and a small molecule with residue records.
ATOMS = [(7, 1, 0.0, 0.0, 0.0), (6, 1, 1.2, 0.4, 0.1), (8, 2, 1.9, -0.7, 0.5), (16, 2, -1.1, 0.9, -0.4),
         (1, 2, 0.3, -1.0, 0.0)]


def molecule(atoms=ATOMS):
    return build_molecule(atoms)


def grid(dims, mid, spacing, fill=True):
    g = oegrid.OEScalarGrid(*dims, *mid, spacing)
    if fill:
        n = dims[0] * dims[1] * dims[2]
        g.SetValues([math.sin(0.7 * i) + 0.2 for i in range(n)])
    return g


class Pool:
    """Values by category, rebuilt from scratch now and then: calls destroy,
    resize, move and re-register what they are given."""

    def __init__(self):
        self.by_category = {}
        self.build()
        # Classes only ever reach the registration functions: attached to a
        # class, a pointer object would stand in every later instance's `this`.
        self.everything = [v for cat, values in self.by_category.items() if cat != "class" for v in values]

    def add(self, category, *values):
        self.by_category.setdefault(category, []).extend(values)

    def destroyed(self, cls, *args):
        obj = getattr(P, cls)(*args)
        getattr(Q, "delete_" + cls)(obj)
        return obj

    def build(self):
        self.add("int", *NUMBERS)
        self.add("float", *FLOATS, 2, True, 10**400)
        self.add("bool", True, False, 1, 0, None)
        self.add("str", *STRINGS, None)
        self.add("slice", *[o for o in OTHERS if isinstance(o, slice)])
        self.add("any", *OTHERS)

        mol, empty_mol = molecule(), oechem.OEGraphMol()
        hydrogens = molecule([(1, 1, 0.0, 0.0, 0.0)])
        far = molecule([(6, 1, 1e30, -1e30, 0.0), (6, 1, math.nan, 0.0, 0.0)])
        foreign_mol = molecule()
        foreign_mol.this = 42  # an instance of the toolkit's class whose `this` is no pointer object
        impostor_mol = molecule()
        impostor_mol.this = NamedLikePointer()  # ... or a Python object named like one
        self.add("mol", mol, empty_mol, hydrogens, far, foreign_mol, impostor_mol)
        atoms = list(mol.GetAtoms())
        self.add("atom", *atoms, list(hydrogens.GetAtoms())[0])
        grids = [grid((8, 8, 8), (0.5, 0.0, 0.0), 0.5), grid((1, 1, 1), (0.0, 0.0, 0.0), 1.0),
                 oegrid.OEScalarGrid(), grid((5, 6, 7), (1.0, 1.0, 1.0), 0.7),
                 grid((4, 4, 4), (0.0, 0.0, 0.0), 0.5, fill=False)]
        nan_grid = grid((3, 3, 3), (0.0, 0.0, 0.0), 1.0, fill=False)
        nan_grid.SetValues([math.nan] * 27)
        foreign_grid = grid((2, 2, 2), (0.0, 0.0, 0.0), 1.0)
        foreign_grid.this = P.UnitCell().this  # a pointer object of another of our types
        impostor_grid = grid((2, 2, 2), (0.0, 0.0, 0.0), 1.0)
        impostor_grid.this = NamedLikePointer()
        self.add("grid", *grids, nan_grid, foreign_grid, impostor_grid)
        self.add("mask", oechem.OEIsHeavy(), oechem.OEHasAtomicNum(6), oechem.OENotAtom(oechem.OEIsHeavy()),
                 oechem.OEHasResidueNumber(2), None)

        # Our own classes: owned proxies, bare owning pointer objects,
        # destroyed objects (null addresses), and views of every kind.
        cell = P.UnitCell(10.0, 12.0, 14.0, 90.0, 90.0, 90.0)
        op = P.SymOp.Parse("-x,y+1/2,-z")
        ops = P.SymOpVector([P.SymOp(), op])
        residue = P.Residue("ALA", 5, "A")
        self.add("UnitCell", cell, P.UnitCell(), P.UnitCell(5.0, 5.0, 5.0, 60.0, 70.0, 80.0),
                 P.UnitCell(math.nan, 1.0, 1.0, 90.0, 90.0, 90.0), Q.new_UnitCell(), self.destroyed("UnitCell"))
        self.add("SymOp", op, P.SymOp(), P.SymOp([2.0] * 9, [0.5, 0.5, math.inf]), Q.new_SymOp(),
                 self.destroyed("SymOp"), ops[1])
        self.add("Residue", residue, P.Residue(), P.Residue("Ω", -2**31, "", "Z"),
                 Q.new_Residue("GLY", 1, "B"), self.destroyed("Residue"))
        for options in ("QScoreOptions", "RsccOptions", "RsrOptions", "CoverageOptions"):
            self.add(options, getattr(P, options)(), getattr(Q, "new_" + options)(), self.destroyed(options))
        self.add("GridParams", P.GridParams(), Q.get_grid_params(grids[0]), self.destroyed("GridParams"))
        self.add("DensityCalculator", P.DensityCalculator(cell, ops), P.DensityCalculator(P.UnitCell(), []),
                 P.DensityCalculator(P.UnitCell(math.nan, 12.0, 14.0, 90.0, 90.0, 90.0), [op]),
                 Q.new_DensityCalculator(cell, [op]),
                 self.destroyed("DensityCalculator", cell, ops))
        result = Q.rscc(mol, grids[0], 2.0, None, grids[0])
        row = Q.get_scattering_factors(6)
        entry = P.ScatteringFactorEntry()
        table = Q._get_scattering_factor_table_vec()
        self.add("DensityScoreResult", result, P.DensityScoreResult(), Q.new_DensityScoreResult(),
                 self.destroyed("DensityScoreResult"))
        self.add("CromerMannCoeffs", P.CromerMannCoeffs(), row, entry.coeffs, table[3].coeffs,
                 self.destroyed("CromerMannCoeffs"))
        self.add("ScatteringFactorEntry", entry, table[0], table[-1], Q.new_ScatteringFactorEntry(),
                 self.destroyed("ScatteringFactorEntry"))

        # A view whose parent was destroyed, a bound view whose vector moved.
        doomed = P.SymOp()
        orphan_r = doomed.R
        Q.delete_SymOp(doomed)
        moved = P.SymOpVector([op])
        moved_element = moved[0]
        for _ in range(20):
            moved.append(op)
        self.add("SymOp", moved_element)

        containers = {
            "DoubleVector": [P.DoubleVector([1.0, 2.0, 3.0, 4.0, 5.0, 6.0]), P.DoubleVector(),
                             Q.new_DoubleVector(3, 1.5), self.destroyed("DoubleVector", [1.0])],
            "UnsignedIntVector": [P.UnsignedIntVector([0, 1, 2**32 - 1]), P.UnsignedIntVector(),
                                  Q.new_UnsignedIntVector(2), self.destroyed("UnsignedIntVector")],
            "SymOpVector": [ops, P.SymOpVector(), Q.new_SymOpVector(), moved, self.destroyed("SymOpVector")],
            "ScatteringFactorEntryVector": [table, P.ScatteringFactorEntryVector(),
                                            P.ScatteringFactorEntryVector(2),
                                            self.destroyed("ScatteringFactorEntryVector")],
            "ResidueDoubleMap": [result.by_residue, P.ResidueDoubleMap({residue: 1.0}), P.ResidueDoubleMap(),
                                 self.destroyed("ResidueDoubleMap")],
            "UIntDoubleMap": [result.by_atom, P.UIntDoubleMap({1: 2.0, 7: math.nan}), P.UIntDoubleMap(),
                              self.destroyed("UIntDoubleMap")],
            "Double3Array": [op.t, P.Double3Array([1.0, 2.0, 3.0]), Q.new_Double3Array(), self.destroyed("Double3Array")],
            "Double9Array": [op.R, orphan_r, P.Double9Array(), Q.new_Double9Array(), self.destroyed("Double9Array")],
        }
        for cls, values in containers.items():
            self.add(cls, *values)
            for opener in ("iterator", "begin", "end", "rbegin", "rend", "key_iterator", "value_iterator"):
                if hasattr(Q, f"{cls}_{opener}"):
                    self.add("SwigPyIterator", getattr(Q, f"{cls}_{opener}")(values[0]))
        # Iterators used up, copied, and over a container destroyed under them.
        spent = Q.DoubleVector_iterator(containers["DoubleVector"][0])
        for _ in range(6):
            Q.SwigPyIterator_next(spent)
        victim = P.UIntDoubleMap({1: 1.0, 2: 2.0})
        dangling = Q.UIntDoubleMap_key_iterator(victim)
        Q.delete_UIntDoubleMap(victim)
        self.add("SwigPyIterator", spent, Q.SwigPyIterator_copy(spent), dangling,
                 self.destroyed_iterator(), Q.SymOpVector_begin(moved))

        # Sequences and mappings the containers accept in place of themselves.
        self.add("DoubleVector", [1.0, 2.0, 3.0], (0.5,) * 9, [1, True, 2.5], Fresh(lambda: (x * 0.5 for x in range(6))))
        self.add("UnsignedIntVector", [0, 1, 2], (2**32 - 1,), [-1], [1.5])
        self.add("SymOpVector", [op, op], (P.SymOp(),), [cell], [op, None])
        self.add("ScatteringFactorEntryVector", [entry], ())
        self.add("ResidueDoubleMap", {residue: 2.0}, {residue: "x"}, {1: 2.0})
        self.add("UIntDoubleMap", {1: 2.0, 2**32 - 1: -0.0}, {-1: 1.0}, {1: 10**400})
        self.add("Double3Array", [1.0, 2.0, 3.0], (1, 2), [1.0] * 4, Fresh(lambda: iter([1.0, 2.0, 3.0])))
        self.add("Double9Array", [1.0] * 9, [1.0] * 8, (0,) * 9)
        self.add("Double4", entry.coeffs.a, row.b, P.CromerMannCoeffs().b, [1.0] * 4)
        self.add("class", *[getattr(P, c) for c in CLASSES], int, object)
        # Proxy instances whose initialiser never ran, for the attach function.
        self.add("instance", *[Fresh(lambda c=c: object.__new__(getattr(P, c))) for c in CLASSES],
                 cell, ops, Foreign(None))
        self.add("pointer", cell.this, op.R.this, ops[1].this, row.this, foreign_grid.this,
                 *[v for vs in self.by_category.values() for v in vs if type(v).__name__ == "SwigPyObject"])

    def destroyed_iterator(self):
        it = Q.DoubleVector_iterator(P.DoubleVector([1.0]))
        Q.delete_SwigPyIterator(it)
        return it

    def draw(self, category, rng, wild=0.25):
        """A value of the category, or of any category with probability `wild`."""
        values = self.by_category.get(category)
        if not values or (rng.random() < wild and category != "class"):
            values = self.everything
        value = rng.choice(values)
        return value.make() if isinstance(value, Fresh) else value


# ---- parameter types, learnt from the module's messages ------------------------

CONTAINER_TYPES = [
    ("std::vector< double", "DoubleVector", "float"),
    ("std::vector< unsigned int", "UnsignedIntVector", "int"),
    ("std::vector< Quorvelan::SymOp", "SymOpVector", "SymOp"),
    ("std::vector< Quorvelan::ScatteringFactorEntry", "ScatteringFactorEntryVector", "ScatteringFactorEntry"),
    ("std::map< Quorvelan::Residue", "ResidueDoubleMap", "Residue"),
    ("std::map< unsigned int", "UIntDoubleMap", "int"),
    ("std::array< double,3 >", "Double3Array", "float"),
    ("std::array< double,9 >", "Double9Array", "float"),
    ("std::array< double,4 >", "Double4", "float"),
]
TOOLKIT_MESSAGES = {
    "Expected OEMolBase-derived object.": "mol",
    "Expected OEScalarGrid-derived object.": "grid",
    "Expected OEAtomBase-derived object.": "atom",
    "Expected OEScalarGrid or None.": "grid",
    "Expected OEUnaryAtomPred or None for mask parameter.": "mask",
}


def category(type_text):
    """The pool category of a declared parameter type."""
    t = type_text.replace(" const", "").rstrip(" &*").strip()
    if "SWIGPY_SLICEOBJECT" in t:
        return "slice"
    if "SwigPyIterator" in t:
        return "SwigPyIterator"
    if "PyObject" in t:
        return "any"
    for marker, cat in (("OEMolBase", "mol"), ("OEScalarGrid", "grid"), ("OEAtomBase >", "mask"),
                        ("OEAtomBase", "atom")):
        if marker in t:
            return cat
    for prefix, container, element in CONTAINER_TYPES:
        if t.startswith(prefix):
            if t.endswith(("size_type", "difference_type")):
                return "int"
            if t.endswith("mapped_type"):
                return "float"
            if t.endswith(("value_type", "key_type")):
                return element
            if t.endswith("iterator"):
                return "SwigPyIterator"
            if t.endswith("allocator_type"):
                return "any"
            return container
    if t in ("double", "float"):
        return "float"
    if t == "bool":
        return "bool"
    if t.startswith("std::string"):
        return "str"
    if t.startswith("Quorvelan::") and t[11:] in CLASSES:
        return t[11:]
    return "int"  # int, unsigned int, size_t, ptrdiff_t, (u)int8_t, enumerations


def split_parameters(text):
    """Splits a prototype's parameter list at the commas outside < >."""
    params, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        depth += ch == "<"
        depth -= ch == ">"
        if ch == "," and depth == 0:
            params.append(text[start:i])
            start = i + 1
    if text[start:]:
        params.append(text[start:])
    return params


SENTINEL = object()  # refused by every conversion
ARGUMENT = re.compile(r"argument (\d+) of type '(.*)'")


class Signature:
    """The forms an entry serves, each a list of pool categories."""

    def __init__(self, name, pool):
        self.name = name
        self.fn = getattr(Q, name)
        self.flags = calling_convention(self.fn)
        self.cls = class_of(name)
        self.forms = self.learn(pool)

    def good(self, cat, pool):
        values = [v for v in pool.by_category.get(cat, []) if not isinstance(v, Fresh)]
        return values[0] if values else None

    def learn(self, pool):
        if self.name.endswith("_swigregister"):
            return [["class"]]  # learnt by calling it, it would register the probe
        if self.name.endswith("_swiginit"):
            return [["instance", "pointer"]]
        if self.flags & METH_NOARGS:
            return [[]]
        if self.flags & METH_O:
            return [self.learn_positions(1, pool)]
        try:
            self.fn(*[SENTINEL] * 12)  # more than any form takes: the count or no-match text
            message = ""
        except Exception as e:  # noqa: BLE001 - the message is what we want
            message = str(e)
        prototypes = re.findall(r"^    (.*)$", message, re.M)
        if prototypes:
            has_self = self.cls is not None and not self.name.startswith("new_")
            forms = []
            for p in prototypes:
                params = split_parameters(p[p.index("(") + 1:p.rindex(")")])
                forms.append(([self.cls] if has_self else []) + [category(t) for t in params])
            return forms
        count = re.search(r"expected (\d+) arguments", message)
        if count:
            return [self.learn_positions(int(count.group(1)), pool)]
        # Comparisons answer NotImplemented to anything: the object and one more.
        return [[self.cls or "any", self.cls or "any"]]

    def learn_positions(self, n, pool):
        cats = [None] * n
        for _ in range(n + 1):
            args = [self.good(c, pool) if c else SENTINEL for c in cats]
            try:
                self.fn(*args) if not self.flags & METH_O else self.fn(args[0])
                break
            except Exception as e:  # noqa: BLE001
                message = str(e)
            unknown = [i for i, c in enumerate(cats) if c is None]
            if not unknown:
                break
            m = ARGUMENT.search(message)
            if m and int(m.group(1)) - 1 in unknown:
                cats[int(m.group(1)) - 1] = category(m.group(2))
            else:
                cats[unknown[0]] = TOOLKIT_MESSAGES.get(message, "any")
        return [c or "any" for c in cats]


# ---- giant work -----------------------------------------------------------------

ALLOCATING = re.compile(r"_(resize|reserve|assign|insert)$|^new_\w*Vector$")


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def number(v):
    """A plain number as a float (ints beyond a double: infinite), else None."""
    if not isinstance(v, (int, float)):
        return None
    try:
        return float(v)
    except OverflowError:
        return math.inf


def getter(options, name):
    try:
        return getattr(Q, name)(options)
    except Exception:  # noqa: BLE001 - a destroyed or foreign object: the call fails early anyway
        return None


def too_costly(name, args):
    """Whether a call would be valid yet ask for a giant allocation or for
    hours of work: container sizes from 10^5 up to where every allocator
    refuses at once (2^45 elements, beyond the sanitizer's 1 TiB limit too),
    fine resolutions and many shells in the calculator, dense Q-score shells
    and wide padding."""
    if ALLOCATING.search(name):
        return any(is_int(a) and 10**5 < abs(a) < 2**45 for a in args)
    if name == "DensityCalculator_Calculate":
        res = number(args[3]) if len(args) > 3 else None
        if res is not None and 0 < res < 1.0:
            return True
        return len(args) > 8 and is_int(args[8]) and args[8] > 64
    if name == "qscore" and len(args) > 4:
        points = getter(args[4], "QScoreOptions_GetNumPoints")
        step = getter(args[4], "QScoreOptions_GetRadialStep")
        outer = getter(args[4], "QScoreOptions_GetMaxRadius")
        if points is None or step is None or outer is None:
            return False
        shells = (outer + 0.01) / step if step > 0 and math.isfinite(outer) else 1.0
        return points * max(shells, 1.0) > 20000
    if name == "wrap_and_pad_grid":
        pad = number(args[5]) if len(args) > 5 else None
        return pad is not None and math.isfinite(pad) and abs(pad) > 20
    return False


# ---- the run ----------------------------------------------------------------------

def describe(v):
    text = repr(v) if not isinstance(v, (list, tuple)) or len(v) < 12 else f"{type(v).__name__} of {len(v)}"
    return text if len(text) < 80 else text[:77] + "..."


def register_proxies():
    for c in CLASSES:
        getattr(Q, c + "_swigregister")(getattr(P, c))


def call(sig, args):
    if sig.flags & METH_NOARGS:
        return sig.fn() if not args else sig.fn(*args)
    if sig.flags & METH_O and len(args) == 1:
        return sig.fn(args[0])
    return sig.fn(*args)


def arguments(pool, cats, rng):
    """Values for the categories; a category met again often takes the same
    value (the same grid as map and calculated map, a vector assigned to a
    slice of itself), and an iterator after a container often is one of
    that container (erase, insert)."""
    args, seen = [], {}
    wild = rng.choice((0.0, 0.1, 0.3))  # some calls all of the right types, to reach the core
    for cat in cats:
        if cat in seen and rng.random() < 0.3:
            value = seen[cat]
        elif cat == "SwigPyIterator" and args and rng.random() < 0.5 and hasattr(Q, f"{cats[0]}_begin"):
            value = iterator_of(cats[0], args[0], rng)
        else:
            value = pool.draw(cat, rng, wild)
        seen.setdefault(cat, value)
        args.append(value)
    return args


def iterator_of(cls, container, rng):
    """An iterator of `container` at its start, end or somewhere between."""
    try:
        if rng.random() < 0.3:
            return getattr(Q, cls + "_end")(container)
        it = getattr(Q, cls + "_begin")(container)
        for _ in range(rng.randrange(3)):
            Q.SwigPyIterator_incr(it)
        return it
    except ALLOWED:
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--seconds", type=float, default=60.0, help="no new round after this")
    parser.add_argument("--rounds", type=int, default=50)
    parser.add_argument("--calls-per-entry", type=int, default=10, help="per round")
    opts = parser.parse_args()
    rng = random.Random(opts.seed)

    pool = Pool()
    signatures = {name: Signature(name, pool) for name in ENTRIES}
    register_proxies()

    faults, calls, skipped, rounds = [], 0, 0, 0
    per_entry = dict.fromkeys(ENTRIES, 0)
    returned = dict.fromkeys(ENTRIES, 0)  # calls that got through to a result
    start = time.monotonic()
    for rounds in range(1, opts.rounds + 1):
        order = [name for name in ENTRIES for _ in range(opts.calls_per_entry)]
        rng.shuffle(order)
        for i, name in enumerate(order):
            if i % 600 == 0:  # fresh objects: calls destroy and reshape them
                pool = Pool()
            sig = signatures[name]
            if rng.random() < 0.85:
                cats = rng.choice(sig.forms)
            else:
                longest = max(len(f) for f in sig.forms)
                cats = ["any"] * rng.randint(0, longest + 1)
            args = arguments(pool, cats, rng)
            if too_costly(name, args):
                skipped += 1
                continue
            calls += 1
            per_entry[name] += 1
            try:
                call(sig, args)
                returned[name] += 1
            except AttributeError as e:
                # The attach function sets `this` on whatever it is given as
                # the instance; an object that takes no attributes says so.
                if not name.endswith("_swiginit"):
                    faults.append({"entry": name, "args": [describe(a) for a in args],
                                   "raised": f"AttributeError: {e}"})
            except ALLOWED as e:
                text = str(e)
                bad = (not text and not isinstance(e, StopIteration)) or (
                    isinstance(e, SystemError) and any(b in text for b in PROTOCOL_BREACHES))
                if bad:
                    faults.append({"entry": name, "args": [describe(a) for a in args],
                                   "raised": f"{type(e).__name__}: {text}"})
            except BaseException as e:  # noqa: BLE001 - every other class is a fault
                faults.append({"entry": name, "args": [describe(a) for a in args],
                               "raised": f"{type(e).__name__}: {e}"})
            if name.endswith("_swigregister"):
                register_proxies()
        gc.collect()
        if time.monotonic() - start > opts.seconds:
            break
    del pool
    gc.collect()
    # One line per distinct fault (entry and exception), the first example of each.
    distinct = {}
    for f in faults:
        distinct.setdefault((f["entry"], f["raised"].split(":")[0]), f)
    print(json.dumps({"calls": calls, "skipped": skipped, "rounds": rounds,
                      "seconds": round(time.monotonic() - start, 1),
                      "least_called": min(per_entry.values()), "entries": len(ENTRIES),
                      "never_returned": sorted(n for n, k in returned.items() if not k),
                      "faults": list(distinct.values())}))


if __name__ == "__main__":
    main()
