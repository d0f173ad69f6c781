#!/usr/bin/env python3
"""Checks that the README's text moved into README.md and docs/ whole, and that their links hold.

    scripts/docs-check.py [REVISION]

REVISION names the commit whose README.md was the one long file (default: LONG_README, the
last such commit of main). Every non-empty line of that README must stand, verbatim, as a line
of README.md or of a docs/*.md page; a heading may change its level. The lines deliberately rewritten when
the text moved (a "see ... below" that became a link, a line split between two pages) are
listed in scripts/docs-rewritten.txt, each old line ("- ") with what replaced it ("+ "), and
what replaced it must stand in the pages instead. Every relative link of the pages must name a
file that exists and, after '#', one of its headings. Not run by the build: run it after
editing the pages. Exit status 1 when something is missing.
"""
import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REWRITTEN = os.path.join(TOP, 'scripts', 'docs-rewritten.txt')


def git(*args):
    return subprocess.run(['git', '-C', TOP, *args], check=True, capture_output=True,
                          text=True).stdout


# The last commit of main whose README.md was the one long file (the docs/ pages were written
# from an older one and brought up to this one when they were merged).
LONG_README = '870d42baa3f8b272435158f8d2dccd97450c2d79'


def default_revision():
    return LONG_README


def pages():
    names = ['README.md'] + sorted(
        os.path.join('docs', n) for n in os.listdir(os.path.join(TOP, 'docs')) if n.endswith('.md'))
    return {n: open(os.path.join(TOP, n), encoding='utf-8').read().split('\n') for n in names}


def heading(line):
    m = re.match(r'#+\s+(.*)', line)
    return m.group(1).strip() if m else None


def slug(title):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens."""
    title = re.sub(r'[^\w\- ]', '', title.strip().lower())
    return title.replace(' ', '-')


def read_rewritten(readme):
    """Old line -> the lines that replaced it. An old line is written out, or named by its
    number in the README at the revision ("- @58")."""
    table, old = {}, None
    for n, line in enumerate(open(REWRITTEN, encoding='utf-8').read().split('\n'), 1):
        if not line or line.startswith('#'):
            continue
        if line.startswith('- @') and line[3:].isdigit() and 0 < int(line[3:]) <= len(readme):
            old = readme[int(line[3:]) - 1]
            table[old] = []
        elif line.startswith('- '):
            old = line[2:]
            table[old] = []
        elif line.startswith('+ ') and old is not None:
            table[old].append(line[2:])
        else:
            sys.exit(f'docs-check: {REWRITTEN}:{n}: a line must begin "- ", "+ " or "#"')
    return table


def check_links(texts):
    problems, count = [], 0
    anchors = {n: {slug(h) for h in map(heading, lines) if h} for n, lines in texts.items()}
    fence = False
    for name, lines in texts.items():
        for n, line in enumerate(lines, 1):
            if line.startswith('    ') or line.startswith('```'):
                fence = fence != line.startswith('```')
                continue
            if fence:
                continue
            for target in re.findall(r'\]\(([^)\s]+)\)', line):
                if re.match(r'[a-z]+:', target):
                    continue
                count += 1
                path, _, anchor = target.partition('#')
                full = os.path.normpath(os.path.join(os.path.dirname(name), path)) if path else name
                if not os.path.exists(os.path.join(TOP, full)):
                    problems.append(f'{name}:{n}: links to {target}: no such file')
                elif anchor and anchor not in anchors.get(full, set()):
                    problems.append(f'{name}:{n}: links to {target}: {full} has no such heading')
    return problems, count


def main():
    revision = sys.argv[1] if len(sys.argv) > 1 else default_revision()
    old = git('show', f'{revision}:README.md').split('\n')
    texts = pages()
    present = set()
    headings = set()
    for lines in texts.values():
        present.update(lines)
        headings.update(h for h in map(heading, lines) if h)
    rewritten = read_rewritten(old)
    missing, moved, used = [], 0, set()
    for n, line in enumerate(old, 1):
        if not line.strip():
            continue
        if line in rewritten:
            used.add(line)
            gone = [r for r in rewritten[line] if r not in present]
            missing.extend(f'README.md:{n} was rewritten as "{r}", which no page holds'
                           for r in gone)
            continue
        title = heading(line)
        if line in present or (title is not None and title in headings):
            moved += 1
        else:
            missing.append(f'README.md:{n}: {line}')
    stale = [line for line in rewritten if line not in used]
    missing.extend(f'{REWRITTEN}: "{line}" is no line of the README at {revision}'
                   for line in stale)
    bad_links, links = check_links(texts)
    for problem in missing + bad_links:
        print(problem)
    if missing or bad_links:
        print(f'docs-check: {len(missing)} lines lost, {len(bad_links)} links broken')
        return 1
    print(f'docs-check: {moved} lines of the README at {revision} in {len(texts)} pages, '
          f'{len(used)} rewritten as listed, {links} links hold')
    return 0


if __name__ == '__main__':
    sys.exit(main())
