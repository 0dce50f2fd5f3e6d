#!/usr/bin/env python3
"""Writes the manual page of a command-line program from its own --help
output, so that the two cannot tell different stories.

    help_to_man.py PROGRAM NAME_LINE OUT
"""
import os
import subprocess
import sys


def roff(line):
    text = line.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def main():
    program, name_line, out = sys.argv[1:4]
    text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    lines = text.rstrip("\n").split("\n")
    usage = lines[0].removeprefix("Usage: ").split("   ")[0]
    command, _, arguments = usage.partition(" ")
    name = roff(command)
    body = lines[1:]
    while body and not body[0].strip():
        body.pop(0)
    page = [
        f'.TH {roff(command.upper())} 1 "" "Quilto" "User Commands"',
        ".SH NAME",
        f"{name} \\- {name_line}",
        ".SH SYNOPSIS",
        f".B {name}",
        roff(arguments),
        ".SH DESCRIPTION",
        f"The text of \\fB{name} \\-\\-help\\fR:",
        ".PP",
        ".nf",
        *(roff(line) if line.strip() else "" for line in body),
        ".fi",
        ".SH SEE ALSO",
        ".BR quilto (1)",
    ]
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
