"""Random sequences of container changes while views and iterators are held.

Whatever the order, every call must either work or raise an orderly Python
exception; a DoubleVector and a UIntDoubleMap are also checked against a
list and a dict doing the same. Run under AddressSanitizer this shows that
no stale view or iterator touches freed storage.
"""
import gc
import random

import pytest

import _quorvelan as Q
import proxies as P

ORDERLY = (TypeError, IndexError, ValueError, StopIteration, RuntimeError, OverflowError)
STEPS = 4000


def symop(i):
    return P.SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], [i, 0, 0])


def entry(i):
    e = P.ScatteringFactorEntry()
    e.atomic_number = i % 256
    return e


class World:
    def __init__(self, rng):
        self.rng = rng
        self.doubles, self.model = P.DoubleVector(), []
        self.map, self.map_model = P.UIntDoubleMap(), {}
        self.containers = [P.SymOpVector([symop(i) for i in range(3)]),
                           P.ScatteringFactorEntryVector([entry(i) for i in range(3)]),
                           P.UnsignedIntVector([1, 2, 3]), P.Double3Array([1, 2, 3]),
                           P.ResidueDoubleMap({P.Residue("A", i, "A"): 1.0 for i in range(3)})]
        self.held = []  # views, member views, iterators, iterator views

    def container(self):
        return self.rng.choice(self.containers + [self.doubles, self.map])

    def hold(self, make):
        try:
            self.held.append(make())
        except ORDERLY:
            pass
        if len(self.held) > 60:
            del self.held[self.rng.randrange(len(self.held))]

    # -- operations ------------------------------------------------------------
    def grab(self):
        c, r = self.container(), self.rng
        choice = r.randrange(8)
        if choice == 0:
            self.hold(lambda: c[r.randrange(-4, 4)])
        elif choice == 1:
            self.hold(lambda: c.iterator())
        elif choice == 2:
            self.hold(lambda: r.choice([c.begin, c.end, c.rbegin, c.rend])())
        elif choice == 3 and isinstance(c, P.SymOpVector):
            self.hold(lambda: c[r.randrange(len(c))].t)
        elif choice == 4 and isinstance(c, P.ScatteringFactorEntryVector):
            self.hold(lambda: c.back().coeffs)
        elif choice == 5 and self.held:
            h = r.choice(self.held)
            self.hold(lambda: h.incr() if isinstance(h, P.SwigPyIterator) else h)
        elif choice == 6 and self.held:
            i = r.randrange(len(self.held))
            h = self.held[i]
            if isinstance(h, P.SwigPyIterator):
                try:
                    h += r.randrange(-2, 3)  # the old object becomes a view of the moved iterator
                    self.held.append(h)
                except ORDERLY:
                    pass
        elif choice == 7:
            self.hold(lambda: c.front() if hasattr(c, "front") else c.find(r.randrange(5)))

    def use(self):
        if not self.held:
            return
        h, r = self.rng.choice(self.held), self.rng
        actions = {
            P.SwigPyIterator: [lambda: h.value(), lambda: h.next(), lambda: h.previous(),
                               lambda: h.advance(r.randrange(-3, 4)), lambda: h.copy().value(),
                               lambda: h == r.choice(self.held), lambda: h.distance(r.choice(self.held))],
            P.SymOp: [lambda: h.ToString(), lambda: setattr(h, "t", P.Double3Array([1, 2, 3])), lambda: h.R[4]],
            P.ScatteringFactorEntry: [lambda: h.atomic_number, lambda: setattr(h, "formal_charge", 1)],
            P.Double3Array: [lambda: list(h), lambda: h.__setitem__(0, 5.0), lambda: h.fill(1.0)],
            P.CromerMannCoeffs: [lambda: h.Evaluate(0.1), lambda: setattr(h, "c", 2.0)],
        }
        for cls, options in actions.items():
            if isinstance(h, cls):
                try:
                    r.choice(options)()
                except ORDERLY:
                    pass
                return

    def change(self):
        c, r = self.container(), self.rng
        if isinstance(c, (P.DoubleVector, P.UIntDoubleMap)):
            return self.change_modelled()
        options = [lambda: c.clear(), lambda: c.swap(type(c)())]
        if isinstance(c, (P.SymOpVector, P.ScatteringFactorEntryVector, P.UnsignedIntVector)):
            make = {P.SymOpVector: symop, P.ScatteringFactorEntryVector: entry, P.UnsignedIntVector: int}[type(c)]
            options += [lambda: c.append(make(r.randrange(9))), lambda: c.pop(), lambda: c.reserve(r.randrange(64)),
                        lambda: c.insert(c.begin(), make(1)), lambda: c.erase(c.begin()),
                        lambda: c.__setitem__(slice(None, None, -1), c), lambda: c.resize(r.randrange(6)),
                        lambda: c.__delitem__(slice(None, None, 2)), lambda: c.append(c[0])]
        elif isinstance(c, P.Double3Array):
            options = [lambda: c.__setitem__(slice(None, None, -1), c), lambda: c.swap(P.Double3Array([4, 5, 6]))]
        else:
            options += [lambda: c.__setitem__(P.Residue("A", r.randrange(5), "A"), 2.0),
                        lambda: c.erase(c.begin()), lambda: c.__delitem__(P.Residue("A", r.randrange(5), "A"))]
        try:
            r.choice(options)()
        except ORDERLY:
            pass

    def change_modelled(self):
        r, v, m = self.rng, self.doubles, self.model
        x = float(r.randrange(100))
        op = r.randrange(9)
        if op == 0:
            v.append(x), m.append(x)
        elif op == 1 and m:
            i = r.randrange(-len(m), len(m))
            v[i] = x
            m[i] = x
        elif op == 2:
            s = slice(r.choice([None, -3, 0, 2, 9]), r.choice([None, -1, 1, 4]), r.choice([None, 1, 2, -1, -2]))
            del v[s], m[s]
        elif op == 3:
            s = slice(r.choice([None, 1, 3]), r.choice([None, 2, 6]))
            src = [float(i) for i in range(r.randrange(4))]
            v[s] = src
            m[s] = src
        elif op == 4 and m:
            assert v.pop() == m.pop()
        elif op == 5:
            v[:] = v  # assignment from itself
        elif op == 6:
            k = r.randrange(8)
            self.map[k] = x
            self.map_model[k] = x
        elif op == 7:
            k = r.randrange(8)
            assert self.map.erase(k) == (1 if self.map_model.pop(k, None) is not None else 0)
        else:
            n = r.randrange(4)
            v.resize(n), m.__setitem__(slice(n, None), []), m.extend([0.0] * (n - len(m)))
        assert list(v) == m
        assert self.map.asdict() == self.map_model

    def drop(self):
        r = self.rng
        if r.random() < 0.05:
            # Destroy a container explicitly while things still refer to it.
            i = r.randrange(len(self.containers))
            c = self.containers[i]
            getattr(Q, "delete_" + type(c).__name__)(c)
            self.containers[i] = type(c)()
        if self.held and r.random() < 0.3:
            del self.held[r.randrange(len(self.held))]
        if r.random() < 0.02:
            gc.collect()


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_random_changes_with_views_and_iterators(seed):
    world = World(random.Random(seed))
    steps = [world.grab, world.use, world.change, world.drop]
    for _ in range(STEPS):
        world.rng.choice(steps)()
    world.held.clear()
    gc.collect()
