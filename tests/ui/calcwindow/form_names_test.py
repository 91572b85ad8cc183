#!/usr/bin/env python3
"""form_names.py over a small tree (form_names_fixture): it reports each
misspelt name with its file and line, and nothing else, in each kind of
file that names controls: one that calls by name with literals (run.cpp),
one that hands names to a helper calling with a variable (blocks.cpp), one
that looks names up in a loop (host.cpp), and one that only keeps them in a
table (records.cpp).

Usage: form_names_test.py"""
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

EXPECTED = [
    'engine/blocks.cpp:7: "CHECKELLPR"',
    'engine/records.cpp:3: "MASHLAT"',
    'engine/run.cpp:7: text("MASHLONN"',
    'engine/run.cpp:9: setText("FLATENING"',
    'engine/run.cpp:10: setText("FLATTENING"',
    'engine/run.cpp:11: "CHECKELPAR"',
    'ui/calcwindow/host.cpp:2: "MASHLN"',
]


def main():
    run = subprocess.run([sys.executable, str(HERE / "form_names.py"), str(HERE / "form_names_fixture")],
                         capture_output=True, text=True)
    lines = run.stdout.splitlines()
    faults = []
    if run.returncode != 1:
        faults.append("exit code %d, expected 1" % run.returncode)
    if len(lines) != len(EXPECTED) or any(not line.startswith(e) for line, e in zip(lines, EXPECTED)):
        faults.append("reported:\n  " + "\n  ".join(lines) + "\nexpected lines starting with:\n  " +
                      "\n  ".join(EXPECTED))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
