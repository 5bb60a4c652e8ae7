#!/usr/bin/env python3
"""Writes a program's manual page (section 1, gzip-compressed) from its --help text, so that the
page always lists the options the program really has.

Usage: make_man.py PROGRAM VERSION OUT.1.gz [SEE-ALSO...]

The --help text is read as: a "Usage: NAME ..." line (the synopsis); paragraphs (the description,
whose first sentence names the page); lists of "  TERM   text" entries, whose continuation lines
are indented further, under a heading line such as "Commands:" (a list without a heading holds
the options); and a paragraph starting "Exit status" (the EXIT STATUS section).
"""

import gzip
import re
import subprocess
import sys


def roff(text):
    """Text escaped for roff: backslashes, hyphens, and a leading '.' or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def term(text):
    """An entry's term: words in capitals (DIR, NAME) are placeholders in italics, the rest bold."""
    words = [("\\fI%s\\fR" if re.fullmatch(r"[A-Z][A-Z0-9_]*", w) else "\\fB%s\\fR") % roff(w)
             for w in text.split()]
    return " ".join(words)


def parse(help_text):
    """Splits the help text into (synopsis, description paragraphs, [(heading, entries)], exit)."""
    blocks = re.split(r"\n\s*\n", help_text.strip("\n"))
    usage = blocks.pop(0)
    if not usage.startswith("Usage: "):
        raise ValueError("the help text does not start with a Usage line")
    synopsis = " ".join(usage[len("Usage: "):].split())
    description, lists, exit_status = [], [], []
    for block in blocks:
        lines = block.split("\n")
        heading = None
        if re.fullmatch(r"[A-Z][A-Za-z ]*:", lines[0]):
            heading = lines.pop(0)[:-1]
        if lines and re.match(r"  \S", lines[0]):
            entries = []
            for line in lines:
                entry = re.fullmatch(r"  (\S+(?: \S+)*)(?: {2,}(.*))?", line)
                if entry:
                    entries.append([entry.group(1), entry.group(2) or ""])
                elif entries and line.startswith("   "):
                    entries[-1][1] += " " + line.strip()
                else:
                    raise ValueError("cannot read this line of a list: " + line)
            lists.append(((heading or "Options").upper(), entries))
        elif block.startswith("Exit status"):
            exit_status.append(" ".join(block.split(":", 1)[1].split()))
        else:
            description.append(" ".join(block.split()))
    if not description:
        raise ValueError("the help text has no description")
    return synopsis, description, lists, exit_status


def page(name, version, help_text, see_also):
    synopsis, description, lists, exit_status = parse(help_text)
    summary = re.split(r"(?<=\.)\s", description[0], maxsplit=1)[0].rstrip(".")
    summary = summary[0].lower() + summary[1:]
    program, _, arguments = synopsis.partition(" ")
    out = [
        '.TH %s 1 "" "Brimvale %s" "User Commands"' % (name.upper(), version),
        ".SH NAME",
        "%s \\- %s" % (name, roff(summary)),
        ".SH SYNOPSIS",
        "\\fB%s\\fR %s" % (roff(program), roff(arguments)),
        ".SH DESCRIPTION",
    ]
    for i, paragraph in enumerate(description):
        out += ([".PP"] if i else []) + [roff(paragraph)]
    for heading, entries in lists:
        out.append(".SH " + heading)
        for entry, text in entries:
            out += [".TP", term(entry), roff(text)]
    if exit_status:
        out += [".SH EXIT STATUS"] + [roff(p) for p in exit_status]
    if see_also:
        out += [".SH SEE ALSO", ",\n".join("\\fB%s\\fR(%s)" % tuple(s.rstrip(")").split("("))
                                           for s in see_also)]
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, version, out = sys.argv[1:4]
    name = re.split(r"[/\\]", program)[-1]
    # The help text is the program's own; it must exit 0 and print it on stdout.
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True,
                               text=True, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}).stdout
    text = page(name, version, help_text, sys.argv[4:]).encode()
    # No name and time in the gzip header: the same input gives the same bytes.
    with open(out, "wb") as f:
        f.write(gzip.compress(text, compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
