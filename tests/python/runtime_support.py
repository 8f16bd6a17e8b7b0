"""Support for the runtime and interop tests: running a snippet in a fresh
interpreter (imports, registrations and shutdown are process-wide), and
reading the shared type table through ctypes, laid out as other modules of
the same runtime version read it."""
import ctypes
import json
import os
import subprocess
import sys
import textwrap
from pathlib import Path

HERE = Path(__file__).resolve().parent


def run(code, first_path=None, leaks_on_purpose=False):
    """Runs `code` in a new interpreter that sees what this one sees (plus
    this folder), with `first_path` first on sys.path when given. A snippet
    that leaks on purpose (disowned objects, results without a registered
    class) runs without the sanitizer's leak check when there is one."""
    paths = [str(HERE)] + [p for p in sys.path if p and os.path.isdir(p)]
    if first_path:
        paths.insert(0, str(first_path))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths))
    if leaks_on_purpose and "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env,
                          capture_output=True, text=True, timeout=300)


def run_json(code, first_path=None, leaks_on_purpose=False):
    """run(), which must end cleanly (status 0, nothing on stderr); the last
    line printed is JSON."""
    proc = run(code, first_path, leaks_on_purpose)
    assert proc.returncode == 0 and proc.stderr == "", (proc.returncode, proc.stderr)
    last = proc.stdout.strip().splitlines()[-1]
    assert last.startswith(("{", "[")), proc.stdout
    return json.loads(last)


# ---- the shared type table, as peers see it --------------------------------

class TypeRecord(ctypes.Structure):
    _fields_ = [("mangled", ctypes.c_char_p), ("readable", ctypes.c_char_p),
                ("down_cast", ctypes.c_void_p), ("equivalents", ctypes.c_void_p),
                ("class_data", ctypes.c_void_p), ("owns_class_data", ctypes.c_int)]


class Equivalence(ctypes.Structure):
    pass


Equivalence._fields_ = [("admitted", ctypes.POINTER(TypeRecord)), ("convert", ctypes.c_void_p),
                        ("next", ctypes.POINTER(Equivalence)), ("last_index", ctypes.c_uint)]


class TableHeader(ctypes.Structure):
    pass


TableHeader._fields_ = [("resolved", ctypes.POINTER(ctypes.POINTER(TypeRecord))),
                        ("count", ctypes.c_size_t), ("next", ctypes.c_void_p),
                        ("initial", ctypes.POINTER(ctypes.POINTER(TypeRecord))),
                        ("initial_equivalents", ctypes.c_void_p), ("module_data", ctypes.c_void_p)]


def _address(p):
    return ctypes.cast(p, ctypes.c_void_p).value


def ring():
    """The tables of the ring, starting at the published one: a list of
    dicts {"address", "resolved": {name: record address},
    "initial": {name: record address}}."""
    capsule = sys.modules["swig_runtime_data5"].type_pointer_capsule
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype = ctypes.c_void_p
    get.argtypes = [ctypes.py_object, ctypes.c_char_p]
    first = get(capsule, b"swig_runtime_data5.type_pointer_capsule")
    tables, at = [], first
    while True:
        t = TableHeader.from_address(at)
        tables.append({
            "address": at,
            "resolved": {t.resolved[i].contents.mangled.decode(): _address(t.resolved[i])
                         for i in range(t.count)},
            "initial": {t.initial[i].contents.mangled.decode(): _address(t.initial[i])
                        for i in range(t.count)},
        })
        at = t.next
        if at == first or len(tables) > 16:
            return tables


def admitted(record_address):
    """Mangled names of the records a record's equivalence list admits."""
    names = []
    head = TypeRecord.from_address(record_address).equivalents
    while head:
        entries = ctypes.cast(head, ctypes.POINTER(Equivalence))
        for i in range(entries[0].last_index + 1):
            names.append(entries[i].admitted.contents.mangled.decode())
        head = _address(entries[0].next)
    return names


def our_table(tables):
    return next(t for t in tables if "_p_Quorvelan__UnitCell" in t["initial"])
