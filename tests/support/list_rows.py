"""Prints the unittest ids of the modules named on the command line, one per line, so that CMake
registers each row as a ctest entry of its own. Importing a suite must start nothing."""

import sys
import unittest


def rows(suite):
    for t in suite:
        if isinstance(t, unittest.TestSuite):
            yield from rows(t)
        else:
            yield t.id()


def main(modules):
    sys.path.insert(0, "")  # the suite's folder, as `python3 -m unittest` has it
    loader = unittest.defaultTestLoader
    for name in modules:
        suite = loader.loadTestsFromName(name)
        if loader.errors:
            sys.exit("\n".join(loader.errors))
        for row in rows(suite):
            print(row)


if __name__ == "__main__":
    main(sys.argv[1:])
