#!/usr/bin/env python3
"""Extracts the look-and-feel's colour table from its Markdown description into the data file
that the colour-table test reads, so that the expected colours are never typed by hand.

Usage: tools/extract_colour_table.py DESCRIPTION.md [OUTPUT]
(OUTPUT defaults to tests/ui/colour_table.txt beside this script's folder.)

The text is found by its content: the colour-scheme table (header "| role | ARGB |"), the table of
framework colour ids (header "| JUCE class | ids set and their colours |"), the table of the
program's own ids (header "| id | colour | read by |") and the paragraph that starts with
"The table also sets these own ids". Each must appear exactly once.

Output rows, one per colour id:
    scheme ROLE 0xAARRGGBB                            a colour of the scheme
    ID NAME fixed 0xAARRGGBB                          a fixed colour
    ID NAME role ROLE                                 the scheme colour of ROLE
    ID NAME alpha ROLE 0xNN                           ROLE with its alpha byte replaced
    ID NAME contrasting ROLE AMOUNT                   Colour::contrasting (AMOUNT) of ROLE
    ID NAME interpolated ROLE 0xAARRGGBB AMOUNT       Colour::interpolatedWith (colour, AMOUNT) of ROLE
NAME is Class::memberName for framework ids and "-" for the program's own ids.
"""

import pathlib
import re
import sys

HEX_ID = r"0x[0-9a-fA-F]+"
VALUE = re.compile(
    r"=\s*(?:"
    r"`(?P<role>\w+)`"
    r"(?: with alpha (?P<alpha>0x[0-9a-fA-F]{2})"
    r"| passed through `Colour::contrasting \((?P<contrast>[0-9.]+)f\)`"
    r"| passed through `Colour::interpolatedWith \(Colour \((?P<target>0x[0-9a-fA-F]{8})\), (?P<amount>[0-9.]+)f\)`"
    r")?"
    r"|(?P<fixed>0x[0-9a-fA-F]{8})(?![0-9a-fA-F]))")
ID_WITH_NAME = re.compile(r"(?:`(?P<name>\w+)`\s+)?(?P<id>" + HEX_ID + r")(?:\s+to\s+(?P<last>" + HEX_ID + r"))?")


def fail(message):
    sys.exit("extract_colour_table: " + message)


def find_table(lines, header):
    starts = [i for i, line in enumerate(lines) if line.strip() == header]
    if len(starts) != 1:
        fail(f"expected one table with header {header!r}, found {len(starts)}")
    rows = []
    for line in lines[starts[0] + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    if not rows:
        fail(f"the table {header!r} has no rows")
    return rows


def find_paragraph(lines, opening):
    found = [line for line in lines if line.startswith(opening)]
    if len(found) != 1:
        fail(f"expected one paragraph starting {opening!r}, found {len(found)}")
    return found[0].split(":", 1)[1]


def describe(match):
    if match.group("fixed"):
        return "fixed " + match.group("fixed").lower()
    role = match.group("role")
    if match.group("alpha"):
        return f"alpha {role} {match.group('alpha').lower()}"
    if match.group("contrast"):
        return f"contrasting {role} {match.group('contrast')}"
    if match.group("target"):
        return f"interpolated {role} {match.group('target').lower()} {match.group('amount')}"
    return "role " + role


def parse_assignments(text, owner):
    """Yields (id, name, value) for every "ids = value" statement of the text."""
    position = 0
    for value in VALUE.finditer(text):
        ids_text = text[position:value.start()]
        position = value.end()
        found = False
        for ident in ID_WITH_NAME.finditer(ids_text):
            found = True
            first = int(ident.group("id"), 16)
            last = int(ident.group("last"), 16) if ident.group("last") else first
            if last < first or last - first > 64:
                fail(f"implausible id range in {ids_text!r}")
            name = f"{owner}::{ident.group('name')}" if owner and ident.group("name") else "-"
            for colour_id in range(first, last + 1):
                yield colour_id, name, describe(value)
        if not found:
            fail(f"no colour id before {value.group(0)!r} in {text!r}")


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: extract_colour_table.py DESCRIPTION.md [OUTPUT]")
    source = pathlib.Path(sys.argv[1])
    output = (pathlib.Path(sys.argv[2]) if len(sys.argv) == 3
              else pathlib.Path(__file__).resolve().parent.parent / "tests" / "ui" / "colour_table.txt")
    lines = source.read_text(encoding="utf-8").splitlines()

    scheme = []
    for role, argb in find_table(lines, "| role | ARGB |"):
        scheme.append((role.strip("`"), argb.lower()))

    entries = {}

    def add(colour_id, name, value):
        if colour_id in entries and entries[colour_id][1] != value:
            fail(f"id {colour_id:#x} is given two colours")
        entries[colour_id] = (name, value)

    for row in find_table(lines, "| JUCE class | ids set and their colours |"):
        owner = row[0].strip("`")
        for assignment in parse_assignments(row[1], owner):
            add(*assignment)
    for row in find_table(lines, "| id | colour | read by |"):
        for assignment in parse_assignments(f"{row[0]} = {row[1]}", None):
            add(*assignment)
    for assignment in parse_assignments(find_paragraph(lines, "The table also sets these own ids"), None):
        add(*assignment)

    roles = {role for role, _ in scheme}
    for colour_id, (_, value) in entries.items():
        words = value.split()
        if words[0] != "fixed" and words[1] not in roles:
            fail(f"id {colour_id:#x} names the unknown role {words[1]!r}")

    with output.open("w", encoding="utf-8") as out:
        out.write("# Generated by tools/extract_colour_table.py; do not edit by hand.\n")
        for role, argb in scheme:
            out.write(f"scheme {role} {argb}\n")
        for colour_id in sorted(entries):
            name, value = entries[colour_id]
            out.write(f"{colour_id:#x} {name} {value}\n")
    print(f"{output}: {len(scheme)} scheme colours, {len(entries)} colour ids")


if __name__ == "__main__":
    main()
