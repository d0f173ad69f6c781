#!/usr/bin/env python3
"""The areas' layering: an area uses only itself, the areas below it and the stand-in's
published interface.

    scripts/layers.py [TREE]           check (the build runs this; exit status 1 on a finding)
    scripts/layers.py --prune [TREE]   also delete the known exceptions that are gone

The areas from the bottom up; areas on one level are siblings and do not use each other. The
top-level CMakeLists.txt adds the areas in this order (TARVO_AREAS).
"""
import os
import re
import sys

LEVELS = [
    ['COMMON'],
    ['controls'],
    ['cnt', 'dyndialog'],
    ['access'],
    ['dialogs'],
    ['network', 'tools'],
    ['apiex', 'httplistener'],
    ['shell'],
]
# Below every area: the middleware stand-in's published headers and tables. Nothing else of jx
# (its server, wire protocol, client and admin code) may be included.
PUBLISHED = ['jx/include', 'jx/tables']
PRIVATE = 'jx'
SOURCES = ('.h', '.cpp', '.inc')
KNOWN = 'scripts/layers-known.txt'

LEVEL = {area: n for n, areas in enumerate(LEVELS) for area in areas}
ORDER = ' < '.join(', '.join(areas) for areas in LEVELS)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def area_of(path):
    """A file's area is its top-level directory, however deep the file lies in it."""
    return path.split('/', 1)[0]


def below(user, used):
    """Whether area `user` may use area `used`."""
    return used == user or LEVEL[used] < LEVEL[user]


class Tree:
    def __init__(self, root):
        self.root = root
        self.dirs = {}  # area (or published part) -> its directories, relative to root
        self.files = []
        for area in LEVEL:
            if os.path.isdir(os.path.join(root, area)):
                self.dirs[area] = self._walk(area, self.files)
        for part in PUBLISHED:
            self.dirs[part] = self._walk(part, None) if os.path.isdir(os.path.join(root, part)) else []
        jx = os.path.join(root, PRIVATE)
        self.private = [d for d in self._walk(PRIVATE, None)
                        if not any(d == p or d.startswith(p + '/') for p in PUBLISHED)] \
            if os.path.isdir(jx) else []

    def _walk(self, top, files):
        found = []
        for path, subdirs, names in os.walk(os.path.join(self.root, top)):
            subdirs.sort()
            rel = os.path.relpath(path, self.root).replace(os.sep, '/')
            found.append(rel)
            if files is not None:
                files.extend(f'{rel}/{n}' for n in sorted(names) if n.endswith(SOURCES))
        return found

    def find(self, name, dirs):
        for d in dirs:
            candidate = os.path.normpath(f'{d}/{name}').replace(os.sep, '/')
            if os.path.isfile(os.path.join(self.root, candidate)):
                return candidate
        return None

    def resolve(self, name, includer):
        """Where the compiler finds `#include "name"`: beside the includer first, then its own
        area, the areas below it (the nearest first) and the stand-in's published interface.
        Failing those, where a wrong include directory would find it (to say so)."""
        area = area_of(includer)
        here = self.find(name, [os.path.dirname(includer)])
        if here:
            return here
        lower = sorted((a for a in self.dirs if a in LEVEL and a != area and below(area, a)),
                       key=lambda a: -LEVEL[a])
        for part in [area] + lower + PUBLISHED:
            found = self.find(name, self.dirs.get(part, []))
            if found:
                return found
        for part in sorted(a for a in self.dirs if a in LEVEL and not below(area, a)):
            found = self.find(name, self.dirs[part])
            if found:
                return found
        return self.find(name, self.private)


def code_only(text):
    """The text without comments, literals and preprocessor lines, lines kept in place."""
    out, i, n = [], 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            # a directive, continued by backslashes
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    out.append('\n')
                    i += 2
                    continue
                i += 1
            continue
        if c == '/' and text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if c == '/' and text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append('\n' * text.count('\n', i, end))
            i = end
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == 'R' else None
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            end = text.find(')' + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + '\n' * text.count('\n', i, end))
            i = end
            continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        if c == '\n':
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        i += 1
    return ''.join(out)


KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'alignof', 'decltype', 'typedef',
            'using', 'static_assert', 'operator', 'void', 'int', 'char', 'bool', 'unsigned',
            'signed', 'long', 'short', 'double', 'float', 'const', 'auto', 'template',
            '__attribute__', 'alignas', 'noexcept', 'throw', 'new', 'delete', 'case', 'default'}
HEAD_OPENS_SCOPE = re.compile(r'^\s*(?:namespace\b|extern\s*""\s*$)')
RECORD = re.compile(r'^\s*(?:template\s*<.*>\s*)?(?:struct|class|union|enum)\b')


def statements(code):
    """(line, text, ends_with, skipped) for each statement at namespace scope: text up to a ';'
    or a '{' that opens a body. `skipped` marks statements inside an unnamed namespace."""
    result, head, start, line = [], [], None, 1
    scopes = []  # for each open brace: 'ns' (a namespace or extern "C") or 'body' (anything else)
    unnamed = 0
    for c in code:
        if c == '\n':
            line += 1
        inside_body = 'body' in scopes
        if c == '{':
            if not inside_body:
                text = ''.join(head).strip()
                if HEAD_OPENS_SCOPE.match(text):
                    scopes.append('ns-unnamed' if re.match(r'^\s*namespace\s*$', text) else 'ns')
                    if scopes[-1] == 'ns-unnamed':
                        unnamed += 1
                    head, start = [], None
                    continue
                result.append((start or line, text, '{', unnamed > 0))
                head, start = [], None
            scopes.append('body')
            continue
        if c == '}':
            if scopes:
                kind = scopes.pop()
                if kind == 'ns-unnamed':
                    unnamed -= 1
            if not scopes or 'body' not in scopes:
                head, start = [], None
            continue
        if inside_body:
            continue
        if c == ';':
            result.append((start or line, ''.join(head).strip(), ';', unnamed > 0))
            head, start = [], None
            continue
        if start is None and not c.isspace():
            start = line
        head.append(c)
    return result


def declared_name(text):
    """The function or variable a namespace-scope statement names, with whether it defines
    or only declares it: (name, 'function'|'data', is_extern_or_prototype). None for others."""
    if not text or RECORD.match(text) or re.match(r'^\s*(typedef|using|static_assert|friend)\b', text):
        return None
    if re.match(r'^\s*(static|inline\s+static|static\s+inline|constexpr|inline\s+constexpr)\b', text):
        return None
    pointer = re.search(r'\(\s*\*\s*([A-Za-z_]\w*)\s*\)\s*\(', text)
    before_eq = text.split('=', 1)[0]
    call = re.search(r'([A-Za-z_][\w:]*)\s*\(', before_eq)
    if pointer and before_eq.find('(') == pointer.start():
        return pointer.group(1), 'data'
    if call and call.group(1).split('::')[-1] not in KEYWORDS:
        name = call.group(1)
        prefix = before_eq[:call.start()].strip()
        if not prefix or '::' in name:
            return None  # a macro at file scope, or a member defined outside its class
        return name, 'function'
    m = re.search(r'([A-Za-z_]\w*)\s*(\[[^\]]*\]\s*)*$', before_eq.strip())
    prefix = before_eq[:m.start()].strip() if m else ''
    if m and prefix and not prefix.endswith('::') and m.group(1) not in KEYWORDS:
        return m.group(1), 'data'
    return None


class Findings:
    def __init__(self):
        self.items = []  # (key, message)

    def add(self, key, message):
        self.items.append((key, message))


def short(path):
    """A file as the known list names it: its area and its name, so that the list holds
    whether the area's files lie flat or in folders."""
    return f'{area_of(path)}/{os.path.basename(path)}'


def check(root):
    tree = Tree(root)
    found = Findings()
    texts = {}
    for path in tree.files:
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            texts[path] = f.read()

    # 1. Includes.
    for path, text in texts.items():
        area = area_of(path)
        for n, line in enumerate(text.split('\n'), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = tree.resolve(m.group(1), path)
            if not target:
                continue  # generated, or not of this tree
            used = area_of(target)
            if used in LEVEL and not below(area, used):
                kind = 'sibling' if LEVEL[used] == LEVEL[area] else 'higher'
                found.add(f'{short(path)} includes {short(target)}',
                          f'{path}:{n}: includes {target}: {area} may not include {used}, a '
                          f'{kind} area (from the bottom: {ORDER})')
            elif used == PRIVATE and not any(target.startswith(p + '/') for p in PUBLISHED):
                found.add(f'{short(path)} includes {target}',
                          f'{path}:{n}: includes {target}: of the stand-in only '
                          f'{" and ".join(PUBLISHED)} may be included')

    # 2. Headers of names: no two headers of one name, and no dependency headers.
    seen = {}
    for path in tree.files:
        if path.endswith('.h'):
            seen.setdefault(os.path.basename(path), []).append(path)
        if re.search(r'deps\.h$', path):
            found.add(f'{short(path)} is a dependency header',
                      f'{path}: a header named *deps.h: an area does not declare what an area '
                      f'above it defines; it publishes an interface of its own instead')
    for name, paths in sorted(seen.items()):
        if len(paths) > 1:
            found.add(f'{name} is not one header',
                      f'{", ".join(paths)}: two headers named {name}: `#include "{name}"` '
                      f'must name one file')

    # 3. Declarations of what an area not below defines.
    defined, declared = {}, []
    for path, text in texts.items():
        for line, stmt, end, skipped in statements(code_only(text)):
            if skipped:
                continue
            named = declared_name(stmt)
            if not named:
                continue
            name, what = named
            is_extern = re.match(r'^\s*extern\b', stmt) is not None
            defines = (end == '{' and what == 'function') or \
                      (what == 'data' and not is_extern and path.endswith('.cpp'))
            if defines:
                defined.setdefault(name, set()).add(area_of(path))
            elif end == ';' and (is_extern or what == 'function'):
                declared.append((path, line, name))
    for path, line, name in declared:
        area = area_of(path)
        owners = defined.get(name, set())
        if owners and not any(below(area, o) for o in owners):
            owner = sorted(owners, key=lambda o: LEVEL[o])[0]
            found.add(f'{short(path)} declares {name} of {owner}',
                      f'{path}:{line}: declares {name}, which {owner} defines: {area} may not '
                      f'reach {owner} by name; it publishes an interface of its own '
                      f'(from the bottom: {ORDER})')
    return tree, found


def main(argv):
    prune = '--prune' in argv
    args = [a for a in argv if a != '--prune']
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), '..'))
    tree, found = check(root)
    known_path = os.path.join(root, KNOWN)
    known_lines = []
    if os.path.exists(known_path):
        with open(known_path, encoding='utf-8') as f:
            known_lines = f.read().split('\n')
    known = {line.strip(): n for n, line in enumerate(known_lines, 1)
             if line.strip() and not line.startswith('#')}
    keys = {key for key, _ in found.items}
    new = [(key, message) for key, message in found.items if key not in known]
    gone = sorted((n, key) for key, n in known.items() if key not in keys)
    for _, message in new:
        print(message)
    if prune and gone:
        drop = {n for n, _ in gone}
        with open(known_path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(l for n, l in enumerate(known_lines, 1) if n not in drop))
        print(f'layers: {len(gone)} exceptions gone, deleted from {KNOWN}')
        gone = []
    for n, key in gone:
        print(f'{KNOWN}:{n}: "{key}" no longer holds: delete the line '
              f'(scripts/layers.py --prune does)')
    files = len(tree.files)
    if new or gone:
        print(f'layers: {files} files, {len(new)} new findings, {len(gone)} known exceptions gone')
        return 1
    if known:
        print(f'layers: {files} files, no upward include or declaration but the '
              f'{len(keys)} known in {KNOWN}')
    else:
        print(f'layers: {files} files, no upward include')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
