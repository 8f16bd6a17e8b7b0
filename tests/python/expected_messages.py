"""Expected texts that several test files build the same way."""


def no_match(function, *prototypes):
    """The TypeError text of an overloaded name none of whose forms matches."""
    return (f"Wrong number or type of arguments for overloaded function '{function}'.\n"
            "  Possible C/C++ prototypes are:\n" + "".join(f"    {p}\n" for p in prototypes))
