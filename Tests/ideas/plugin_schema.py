#!/usr/bin/python3
"""Checks every .json file of a folder against the plug-in schema; prints "<file> valid|invalid" per line.

A file that is not UTF-8 JSON counts as invalid. The schema holds the structural rules only: key sets,
types, counts and ranges, and the id's form.
"""
import json
import pathlib
import sys

import jsonschema


def main() -> int:
    schema = json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))
    validator = jsonschema.Draft7Validator(schema)
    for path in sorted(pathlib.Path(sys.argv[2]).glob("*.json")):
        try:
            document = json.loads(path.read_bytes().decode("utf-8"))
            verdict = "valid" if validator.is_valid(document) else "invalid"
        except (UnicodeDecodeError, ValueError, RecursionError):
            verdict = "invalid"
        print(f"{path.name} {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
