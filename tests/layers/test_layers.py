#!/usr/bin/env python3
"""scripts/layers.py over small trees of its own: what it lets pass and what it reports."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import layers  # noqa: E402

# A tree that keeps the rules: an area uses itself, the areas below and jx/include.
KEEPS_THE_RULES = {
    'COMMON/cs.h': 'int CSThing();\n',
    'COMMON/cs.cpp': '#include "cs.h"\nint CSThing() { return 1; }\n',
    'jx/include/jxapi.h': 'int JXOPEN();\n',
    'jx/server/jxsrv.h': 'int ServerOnly();\n',
    'access/road/qaccess.cpp': '#include "cs.h"\n#include "jxapi.h"\n#include "talk.h"\n'
                               'static int Local(int);\nint Reach() { return CSThing(); }\n',
    'access/road/talk.h': 'int Reach();\n',
    'tools/export/export.h': 'int ExportAll();\n',
    'tools/export/export.cpp': '#include "export.h"\nint ExportAll() { return 0; }\n',
    'network/events/console.cpp': '#include "cs.h"\n',
    'shell/program/shell.h': 'extern int ProgramState;\nvoid PostOperationalError(int);\n',
    'shell/program/shell.cpp': '#include "shell.h"\n#include "export.h"\n#include "talk.h"\n'
                               'int ProgramState;\nvoid PostOperationalError(int) {}\n',
}


class LayersTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in KEEPS_THE_RULES.items():
            self.write(path, text)

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)

    def run_check(self, *args):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = layers.main([*args, self.root])
        return status, out.getvalue()

    def test_a_tree_that_keeps_the_rules_passes(self):
        status, out = self.run_check()
        self.assertEqual(status, 0, out)
        self.assertIn('no upward include', out)

    def test_what_each_rule_reports(self):
        cases = [
            ('access/road/qaccess.h', '#include "cs.h"\n#include "shell.h"\n',
             'access/road/qaccess.h:2: includes shell/program/shell.h: access may not include '
             'shell, a higher area'),
            ('network/events/eventcmd.cpp', '#include "export.h"\n',
             'network/events/eventcmd.cpp:1: includes tools/export/export.h: network may not '
             'include tools, a sibling area'),
            ('access/road/xdeps.h', 'int Nothing();\n', 'access/road/xdeps.h: a header named *deps.h'),
            ('access/road/peer.cpp', 'void PostOperationalError(int);\n',
             'access/road/peer.cpp:1: declares PostOperationalError, which shell defines'),
            ('access/binding/loc.cpp', 'extern int ProgramState;\n',
             'access/binding/loc.cpp:1: declares ProgramState, which shell defines'),
            ('COMMON/fap.cpp', '#include "jxsrv.h"\n',
             'COMMON/fap.cpp:1: includes jx/server/jxsrv.h: of the stand-in only'),
            ('tools/truno/export.h', 'int Other();\n', 'two headers named export.h'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                self.write(path, text)
                status, out = self.run_check()
                os.remove(os.path.join(self.root, path))
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_what_is_not_a_finding(self):
        # Declarations in comments, strings, function bodies, classes and unnamed namespaces,
        # and an area's own names, are no declarations of another area's names.
        self.write('access/road/quiet.cpp',
                   '// void PostOperationalError(int);\n'
                   'const char* text = "extern int ProgramState;";\n'
                   'struct Sink { void PostOperationalError(int); };\n'
                   'namespace { void PostOperationalError(int); }\n'
                   'void Use() { extern int ProgramState; }\n'
                   'int Reach();\n')
        status, out = self.run_check()
        self.assertEqual(status, 0, out)

    def test_flat_folders_map_to_their_area_too(self):
        self.write('access/flat.cpp', '#include "shell.h"\n')
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertIn('access/flat.cpp:1: includes shell/program/shell.h', out)

    def test_known_exceptions_pass_and_one_gone_is_reported_until_pruned(self):
        self.write('access/flat.cpp', '#include "shell.h"\n')
        self.write('scripts/layers-known.txt',
                   '# known\naccess/flat.cpp includes shell/shell.h\n'
                   'access/old.cpp includes shell/shell.h\n')
        status, out = self.run_check()
        self.assertEqual(status, 1, out)
        self.assertNotIn('access/flat.cpp:1', out)
        self.assertIn('layers-known.txt:3: "access/old.cpp includes shell/shell.h" no longer holds', out)
        status, out = self.run_check('--prune')
        self.assertEqual(status, 0, out)
        status, out = self.run_check()
        self.assertEqual(status, 0, out)
        self.assertIn('but the 1 known', out)
        with open(os.path.join(self.root, 'scripts/layers-known.txt'), encoding='utf-8') as f:
            self.assertEqual(f.read(), '# known\naccess/flat.cpp includes shell/shell.h\n')


if __name__ == '__main__':
    unittest.main()
