"""Double3Array and Double9Array: the sequence protocol of a fixed length,
whole-array slices only, no deletion. Every test runs on both classes."""
import pytest

import _quorvelan as Q
import proxies as P

GETTING = "std::array object only supports getting a slice that is the size of the array"
SETTING = "std::array object only supports setting a slice that is the size of the array"
DELETION = "std::array object does not support item deletion"


@pytest.fixture(params=[3, 9], ids=["Double3Array", "Double9Array"])
def n(request):
    return request.param


def cls(n):
    return P.Double3Array if n == 3 else P.Double9Array


def name(n):
    return f"Double{n}Array"


def native(n):
    return f"std::array< double,{n} >"


def make(n, values=None):
    return cls(n)(values if values is not None else [float(i + 1) for i in range(n)])


def test_construction(n):
    a = cls(n)()
    assert (len(a), bool(a), a.empty(), a.size()) == (n, True, False, n)
    assert list(a) == [0.0] * n and all(type(x) is float for x in a)
    source = list(range(n))
    b = cls(n)(source)
    source[0] = 99
    assert list(b) == [float(i) for i in range(n)]
    c = cls(n)(b)
    c[0] = 7.0
    assert b[0] == 0.0
    # A generator is read once, by the case: the dispatcher's check leaves it whole.
    assert list(cls(n)(float(i) for i in range(n))) == [float(i) for i in range(n)]
    with pytest.raises(TypeError, match=f"^in method 'new_{name(n)}', argument 1 of type '{native(n)} const &'$"):
        cls(n)(float(i) for i in range(n - 1))


@pytest.mark.parametrize("delta", [-1, 1])
def test_construction_of_wrong_length(n, delta):
    with pytest.raises(TypeError) as err:
        cls(n)(list(range(n + delta)))
    assert str(err.value) == (
        f"Wrong number or type of arguments for overloaded function 'new_{name(n)}'.\n"
        "  Possible C/C++ prototypes are:\n"
        f"    {native(n)}::array()\n    {native(n)}::array({native(n)} const &)\n")
    with pytest.raises(TypeError, match=f"^invalid null reference in method 'new_{name(n)}', argument 1 of type "
                                        f"'{native(n)} const &'$"):
        cls(n)(None)


def test_indexing(n):
    a = make(n)
    assert a[-1] == a[n - 1] == float(n) and a[-n] == a[0] == 1.0
    for bad in (n, -n - 1):
        with pytest.raises(IndexError, match="^index out of range$"):
            a[bad]
        with pytest.raises(IndexError, match="^index out of range$"):
            a[bad] = 1.0
    a[1] = 5
    assert a[1] == 5.0 and (a.front(), a.back()) == (1.0, float(n))


@pytest.mark.parametrize("s", ["[:]", "[0:N]", "[-N:]", "[0:1000]", "[::1]", "[-1000:]"])
def test_whole_slices_in_order(n, s):
    a = make(n)
    part = eval("a" + s.replace("N", str(n)))
    assert list(part) == list(a)
    part[0] = 42.0
    assert a[0] == 1.0


@pytest.mark.parametrize("s", ["[::-1]", "[N-1::-1]", "[1000::-1]", "[:-1000:-1]"])
def test_whole_slices_reversed(n, s):
    a = make(n)
    assert list(eval("a" + s.replace("N", str(n)))) == list(a)[::-1]


@pytest.mark.parametrize("s", ["[1:]", "[:-1]", "[::2]", "[N:]", "[-1:0:-1]", "[0:0]", "[::-2]"])
def test_partial_slices_refused(n, s):
    a = make(n)
    s = s.replace("N", str(n))
    with pytest.raises(ValueError, match=f"^{GETTING}$"):
        eval("a" + s)
    with pytest.raises(ValueError, match=f"^{SETTING}$"):
        exec(f"a{s} = [0] * n", {"a": a, "n": n})
    assert list(a) == [float(i + 1) for i in range(n)]


def test_slice_assignment(n):
    a = make(n)
    a[:] = list(range(10, 10 + n))
    assert list(a) == [float(i) for i in range(10, 10 + n)]
    a[::-1] = tuple(range(n))
    assert list(a) == [float(i) for i in reversed(range(n))]
    with pytest.raises(ValueError, match="^slice step cannot be zero$"):
        a[::0]
    with pytest.raises(ValueError, match="^slice step cannot be zero$"):
        a[::0] = [0] * n
    with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function "
                                        f"'{name(n)}___setitem__'"):
        a[:] = [1] * (n - 1)


def test_reversed_assignment_from_itself(n):
    a = make(n)
    a[::-1] = a  # the source is read before the array changes
    assert list(a) == [float(i) for i in range(n, 0, -1)]
    a[:] = a
    assert list(a) == [float(i) for i in range(n, 0, -1)]


def test_deletion_refused(n):
    a = make(n)
    with pytest.raises(ValueError, match=f"^{DELETION}$"):
        del a[0]
    with pytest.raises(IndexError, match="^index out of range$"):
        del a[n + 4]
    for op in (lambda: a.__delitem__(slice(None)), lambda: a.__setitem__(slice(2, 1)),
               lambda: a.__delslice__(0, n)):
        with pytest.raises(ValueError, match=f"^{DELETION}$"):
            op()
    assert list(a) == [float(i + 1) for i in range(n)]


def test_raw_slices(n):
    a = make(n)
    assert list(a.__getslice__(-1, n)) == list(a)
    with pytest.raises(ValueError, match=f"^{GETTING}$"):
        a.__getslice__(0, n - 1)
    a.__setslice__(-5, 99, list(range(n)))
    assert list(a) == [float(i) for i in range(n)]
    with pytest.raises(ValueError, match=f"^{SETTING}$"):
        a.__setslice__(1, n, list(range(n)))
    a.__setslice__(0, n)
    assert list(a) == [0.0] * n
    with pytest.raises(OverflowError, match=f"^in method '{name(n)}___getslice__', argument 3 of type "
                                            f"'{native(n)}::difference_type'$"):
        a.__getslice__(0, 2**63)
    with pytest.raises(TypeError, match="^invalid null reference in method "
                                        f"'{name(n)}___setslice__', argument 4 of type '{native(n)} const &'$"):
        a.__setslice__(0, n, None)


def test_fill_and_swap(n):
    a, b = make(n), cls(n)()
    a.fill(2)
    assert list(a) == [2.0] * n
    with pytest.raises(TypeError, match=f"^in method '{name(n)}_fill', argument 2 of type "
                                        f"'{native(n)}::value_type'$"):
        a.fill("x")
    a.swap(b)
    assert list(a) == [0.0] * n and list(b) == [2.0] * n
    other = P.Double9Array() if n == 3 else P.Double3Array()
    for bad in ([1.0] * n, other):
        with pytest.raises(TypeError, match=f"^in method '{name(n)}_swap', argument 2 of type '{native(n)} &'$"):
            a.swap(bad)
    with pytest.raises(TypeError, match=f"^invalid null reference in method '{name(n)}_swap'"):
        a.swap(None)


def test_iterators(n):
    a = make(n)
    it = a.iterator()
    assert [it.next() for _ in range(n)] == [float(i + 1) for i in range(n)]
    with pytest.raises(StopIteration):
        it.next()
    with pytest.raises(StopIteration):
        it.next()
    assert it.previous() == float(n)
    assert a.rbegin().value() == float(n) and a.begin().value() == 1.0
    assert a.end().distance(a.begin()) == -n


def test_views_of_a_symop_write_through():
    op = P.SymOp()
    R = op.R
    R[0] = 2.0
    assert op.R[0] == 2.0
    t = op.t
    t[:] = [1, 2, 3]
    assert list(op.t) == [1.0, 2.0, 3.0]
    R.swap(P.Double9Array(range(9)))
    assert list(op.R) == [float(i) for i in range(9)]
