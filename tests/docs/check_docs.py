#!/usr/bin/env python3
"""The documents' own checks, each failing with what it found:
  links TOP      every link of README.md and docs/*.md to a file of the tree
                 or to a heading (#anchor) leads somewhere;
  options TOP    the README's table of options is the manual page's option
                 list, each with the first clause of its paragraph there,
                 so that the two cannot drift (the manual page is the source).
"""
import os
import re
import sys


def markdown_files(top):
    docs = os.path.join(top, "docs")
    names = [os.path.join(top, "README.md")]
    names += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return names


def prose(text):
    """The text outside code: fenced blocks and inline code spans blanked, so
    that an option's [--dir FOLDER](...) look-alike in code is not taken."""
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "``", text)


def anchors(path):
    """The anchors a renderer makes of the file's headings: lower-cased,
    punctuation dropped, blanks turned into hyphens, repeats numbered."""
    seen = {}
    found = set()
    in_fence = False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            in_fence = not in_fence
        m = re.match(r"(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if in_fence or not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(2).replace("`", "").lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        found.add(slug if n == 0 else "%s-%d" % (slug, n))
    return found


def check_links(top):
    bad = []
    for path in markdown_files(top):
        text = prose(open(path, encoding="utf-8").read())
        for target in re.findall(r"\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", text):
            if re.match(r"[a-z][a-z0-9+.-]*:", target):
                continue  # a web address, not ours to resolve
            file_part, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = "%s: (%s)" % (os.path.relpath(path, top), target)
            if not os.path.exists(dest):
                bad.append("%s: no file %s" % (where, os.path.relpath(dest, top)))
            elif anchor and (not dest.endswith(".md") or anchor not in anchors(dest)):
                bad.append("%s: no heading #%s in %s" % (where, anchor, os.path.relpath(dest, top)))
    return bad


def roff_text(lines):
    """One paragraph of the manual page as plain words: the font macros'
    arguments joined as troff joins them, escapes undone."""
    words = []
    for line in lines:
        m = re.match(r"\.(B|I|BI|IB|BR|RB|IR|RI)\s+(.*)", line)
        if m:
            args = re.findall(r'"([^"]*)"|(\S+)', m.group(2))
            args = [a or b for a, b in args]
            text = "".join(args) if len(m.group(1)) == 2 else " ".join(args)
        elif line.startswith("."):
            continue
        else:
            text = line
        words.append(text)
    text = " ".join(words)
    text = re.sub(r"\\f[BIRP]", "", text)
    text = text.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
    # A macro's trailing punctuation argument ends up after a blank.
    return re.sub(r" ([,.;:)])", r"\1", text)


def first_clause(text):
    m = re.match(r"(.*?)(?:[.:;](?:\s|$))", text + " ")
    return (m.group(1) if m else text).strip()


def man_options(path):
    """(option with its arguments, first clause) for each item of OPTIONS."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start = lines.index(".SH OPTIONS")
    items = []
    i = start + 1
    while i < len(lines) and not lines[i].startswith((".SH", ".SS")):
        if lines[i] == ".TP":
            name = roff_text([lines[i + 1]])
            j = i + 2
            while j < len(lines) and not lines[j].startswith((".TP", ".SH", ".SS")):
                j += 1
            items.append((name, first_clause(roff_text(lines[i + 2:j]))))
            i = j
        else:
            i += 1
    return items


def readme_options(path):
    """The rows of the option table in the README's Command line section."""
    text = open(path, encoding="utf-8").read()
    section = re.search(r"^## Command line\n(.*?)(?=^## )", text, flags=re.S | re.M)
    if not section:
        return None
    rows = []
    for line in section.group(1).split("\n"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if len(cells) != 2 or set(cells[1]) <= set("-:") or cells == ["option", "what it does"]:
            continue
        rows.append(tuple(c.replace("`", "") for c in cells))
    return rows


def check_options(top):
    man = man_options(os.path.join(top, "dist", "quorvane.1.in"))
    readme = readme_options(os.path.join(top, "README.md"))
    if readme is None:
        return ["README.md has no section \"## Command line\""]
    if not man:
        return ["dist/quorvane.1.in lists no options under .SH OPTIONS"]
    bad = []
    for k in range(max(len(man), len(readme))):
        m = man[k] if k < len(man) else None
        r = readme[k] if k < len(readme) else None
        if m != r:
            bad.append("option %d: the manual page has %s, the README's table %s" % (k + 1, m, r))
    return bad


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("links", "options"):
        sys.exit("usage: check_docs.py links|options TOP")
    top = os.path.abspath(sys.argv[2])
    bad = check_links(top) if sys.argv[1] == "links" else check_options(top)
    for line in bad:
        print(line)
    if bad:
        sys.exit(1)
    print("%s: all good" % sys.argv[1])


if __name__ == "__main__":
    main()
