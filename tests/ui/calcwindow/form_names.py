#!/usr/bin/env python3
"""Fails when the engine or the data window names a control that the main
data window's form does not have.

The engine and the window's parts address the form's controls by name
(host.text("MASHLAT"), form_.setComboValue("COMELL" + side, e), ...), and a
name the form lacks reads as empty, so a misspelt name would pass unnoticed.
The names are checked against the form's control table
(ui/calcwindow/formtable.cpp) in two ways, in every .h/.cpp file under
engine/ and ui/calcwindow/:

1. The name argument of every by-name call (NAME_CALLS): a literal is a
   control's name; a literal completed by the code ("COMELL" + side) is a
   prefix that both sides of the form complete (Q: source, Z: target).
2. Every other literal shaped like a control name (capitals, digits,
   underscores) is one too, or such a prefix, in every file, whether or not
   it makes a by-name call with a literal: names are kept in tables and
   lists, handed to helpers that make the call with a variable, or looked
   up in a loop. A literal of that shape that names no control is listed in
   NOT_CONTROLS.

Usage: form_names.py SOURCE_ROOT"""
import pathlib
import re
import sys

# The calls that take a control's name as their first argument.
NAME_CALLS = (
    # the form as the engine and the window's parts see it (CalcHost, CalcForm)
    "text", "setText", "checked", "setChecked", "selected", "selectedText", "enabled",
    "setEnabled", "caption", "setCaption", "comboValue", "setComboValue",
    # the form itself
    "control", "edit", "combo", "button", "hyperLabel", "setHyperLabel", "FIELDGET", "FIELDPUT",
    "setBlinkColour", "registerCommand",
)

# Literals shaped like control names that name something else.
NOT_CONTROLS = {
    "DTACALCPAR": "the window's section of the language file",
    "SOURCE": "default name of the source system in the grid file",
    "TARGET": "default name of the target system in the grid file",
    "GRID_1": "default name of the sub-grid",
    "LSX_": "prefix of temporary file names",
    "TFF": "the stored model choice (three flags)",
    "GS_COUNT": "a record name of the grid file, in the protocol",
    "NONE": "the parent of a top grid in the grid file",
    "SECONDS": "the grid file's unit of its limits",
    "DTACALCPAR_VO": "the form's object name",
}

SIDES = ("Q", "Z")

CONTROL_SHAPE = re.compile(r"^[A-Z][A-Z0-9_]{2,}$")
CALL = re.compile(r"(?<![\w.])(?:[\w\]\)]+\s*(?:\.|->)\s*)?(" + "|".join(NAME_CALLS) + r")\s*\(")
TABLE_ROW = re.compile(r'^\s*\{"O[DC]C(\w+)"', re.M)


def control_names(root):
    names = set(TABLE_ROW.findall((root / "ui/calcwindow/formtable.cpp").read_text()))
    count = re.search(r"kControlCount\s*=\s*(\d+)", (root / "ui/calcwindow/formtable.h").read_text())
    if not names or (count and len(names) != int(count.group(1))):
        sys.exit("form_names: could not read the control table of ui/calcwindow/formtable.cpp")
    return names


def code_only(text):
    """The text with comments blanked out (string literals kept, lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def first_argument(code, start):
    """The text of the first argument of the call whose '(' ends at start."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c == '"':
            m = LITERAL.match(code, i)
            i = m.end() if m else i + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == "," and depth == 0:
            break
        i += 1
    return code[start:i], start


def completed(code, end):
    """Whether the literal ending at end is completed: ("X" + s, std::string("X") + s)."""
    return re.match(r"\s*\)?\s*\+", code[end:]) is not None


def check_file(path, rel, names, faults):
    code = code_only(path.read_text(errors="replace"))

    def line_of(pos):
        return code.count("\n", 0, pos) + 1

    def is_prefix(literal):
        return all(literal + side in names for side in SIDES)

    checked = set()
    for call in CALL.finditer(code):
        argument, start = first_argument(code, call.end())
        for m in LITERAL.finditer(argument):
            checked.add(start + m.start())
            literal = m.group(1)
            if completed(argument, m.end()):
                ok = is_prefix(literal)
                what = "a name prefix that the form's controls of both sides complete"
            else:
                ok = literal in names
                what = "a control of the form"
            if not ok:
                faults.append('%s:%d: %s("%s" ...): "%s" is not %s' %
                              (rel, line_of(start + m.start()), call.group(1), literal, literal, what))
    for m in LITERAL.finditer(code):
        literal = m.group(1)
        if m.start() in checked or not CONTROL_SHAPE.match(literal):
            continue
        if literal in names or literal in NOT_CONTROLS or is_prefix(literal):
            continue
        faults.append('%s:%d: "%s" is no control of the form (misspelt? if it names no control, '
                      "list it in NOT_CONTROLS of %s)" %
                      (rel, line_of(m.start()), literal, pathlib.Path(__file__).name))


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    names = control_names(root)
    faults = []
    for folder in ("engine", "ui/calcwindow"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.stem != "formtable":
                check_file(path, str(path.relative_to(root)), names, faults)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("every control name of engine/ and ui/calcwindow/ is on the form")


if __name__ == "__main__":
    main()
