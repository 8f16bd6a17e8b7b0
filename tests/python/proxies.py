"""A small proxy layer over the flat functions of _quorvelan, for tests.

The module itself offers only flat functions (`DoubleVector_append(v, x)`);
users get classes from a proxy layer that calls `X_swigregister`. This file
builds such classes generically: every `X_name` function becomes a method
`name`, `X_name_get`/`X_name_set` pairs become properties, and iteration
goes through `iterator()`.
"""

import _quorvelan as Q

CLASSES = [
    "SwigPyIterator", "DoubleVector", "UnsignedIntVector", "SymOpVector",
    "ScatteringFactorEntryVector", "Double3Array", "Double9Array",
    "UIntDoubleMap", "ResidueDoubleMap", "Residue", "UnitCell", "SymOp",
    "QScoreOptions", "RsccOptions", "RsrOptions", "CoverageOptions",
    "DensityScoreResult", "GridParams", "CromerMannCoeffs",
    "ScatteringFactorEntry", "DensityCalculator",
]


def _method(fn):
    def call(self, *args):
        return fn(self, *args)
    call.__name__ = fn.__name__
    return call


def _make(name):
    prefix = name + "_"
    namespace = {"__swig_destroy__": getattr(Q, "delete_" + name, None)}
    constructor = getattr(Q, "new_" + name, None)
    if constructor is not None:
        def __init__(self, *args):
            getattr(Q, prefix + "swiginit")(self, constructor(*args))
        namespace["__init__"] = __init__
    fields = {}
    for attr in dir(Q):
        if not attr.startswith(prefix) or attr[len(prefix):] in ("swigregister", "swiginit"):
            continue
        rest = attr[len(prefix):]
        if rest.endswith("_get") and hasattr(Q, prefix + rest[:-4] + "_set"):
            fields[rest[:-4]] = getattr(Q, attr)
        elif rest.endswith("_set") and hasattr(Q, prefix + rest[:-4] + "_get"):
            continue
        else:
            namespace[rest] = _method(getattr(Q, attr))
    for field, getter in fields.items():
        setter = getattr(Q, prefix + field + "_set")
        namespace[field] = property(getter, setter)
    if "iterator" in namespace:
        namespace["__iter__"] = namespace["iterator"]
    if name == "SwigPyIterator":
        namespace["__iter__"] = lambda self: self
    if name == "Residue":
        # Residues as dict keys (ResidueDoubleMap_asdict): equal members, equal hash.
        namespace["__hash__"] = lambda self: hash(Q.Residue_ToString(self))
    cls = type(name, (), namespace)
    getattr(Q, prefix + "swigregister")(cls)
    return cls


for _name in CLASSES:
    if hasattr(Q, _name + "_swigregister"):
        globals()[_name] = _make(_name)
