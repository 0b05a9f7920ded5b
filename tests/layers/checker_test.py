#!/usr/bin/env python3
"""The layer test on a small tree of its own (fixture/), whose includes break
each rule once: it names every one, file, line and rule, and no other.

Usage: checker_test.py CMAKE
"""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CMAKE = sys.argv.pop(1) if len(sys.argv) > 1 else "cmake"

EXPECTED = [
    'high/high.cpp:1: #include "high.hpp": not written from the source root (the header is high/high.hpp)',
    'high/high.cpp:5: #include "high/../low/low.hpp": not written from the source root (a path through . or ..)',
    'high/high.cpp:7: #include "nowhere/none.hpp": no such header in the source tree',
    'high/high.cpp:9: #include "ui/back/inside.hpp": ui/back/ is a terminal backend\'s inside, included from'
    ' ui/back/ only (outside it, only its *_terminal.hpp)',
    'low/low.cpp:3: #include "high/high.hpp": low (./) links no target that holds it (high)',
    # kit passes high on to probe; high's private link to back stays its own.
    'tests/probe.cpp:3: #include "ui/back/back_terminal.hpp": probe (./) links no target that holds it (back)',
]


class Checker(unittest.TestCase):

    def test_every_broken_rule_is_named_and_nothing_else(self):
        run = subprocess.run([sys.executable, os.path.join(HERE, "layers_test.py"), os.path.join(HERE, "fixture"),
                              CMAKE], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(run.stdout.splitlines(), EXPECTED)
        self.assertEqual(run.returncode, 1)


if __name__ == "__main__":
    unittest.main()
