#!/usr/bin/python3
"""Parses every batch of the SQL Server scripts (db/sqlserver, in the order install.sql runs them)
with the T-SQL grammar of sqlfluff (Debian package sqlfluff), so a slip of syntax is found here
rather than on a hospital's server.

What this grammar cannot read, and how it is handled (nothing else is left out):
- the sqlcmd lines of install.sql (":On Error exit", ":r FILE") are sqlcmd's, not T-SQL: they are
  taken out and the rest of install.sql is parsed;
- sqlfluff 1.4.5 knows CREATE TRIGGER but not CREATE OR ALTER TRIGGER (SQL Server 2016 SP1): such a
  batch is parsed as CREATE TRIGGER, so everything after those two words is still checked.

Exit 0 when every batch parses, 1 with each batch that does not, 77 (skipped) when sqlfluff is not
installed. Usage: tsql_grammar.py DB_SQLSERVER_FOLDER
"""
import os
import re
import sys

try:
    from sqlfluff.core import Linter
except ImportError:
    print("SKIPPED: sqlfluff is not installed (Debian package sqlfluff; scripts/install-deps.sh installs it).")
    sys.exit(77)

SQLCMD_LINE = re.compile(r"^\s*:(r|on\s+error|setvar)\b.*$", re.IGNORECASE | re.MULTILINE)
GO_LINE = re.compile(r"^\s*GO\s*$", re.IGNORECASE | re.MULTILINE)
OR_ALTER_TRIGGER = re.compile(r"\bCREATE\s+OR\s+ALTER\s+TRIGGER\b", re.IGNORECASE)


def scripts(folder):
    """install.sql first, then the files it runs, in its order."""
    install = os.path.join(folder, "install.sql")
    with open(install, encoding="utf-8") as f:
        text = f.read()
    names = re.findall(r"^:r\s+(\S+)\s*$", text, re.MULTILINE)
    return [("install.sql", text)] + [(n, open(os.path.join(folder, n), encoding="utf-8").read()) for n in names]


def batches(text):
    """(first line number, text) of each batch between GO lines."""
    out, start = [], 0
    for m in GO_LINE.finditer(text):
        out.append((text.count("\n", 0, start) + 1, text[start:m.start()]))
        start = m.end()
    if text[start:].strip():
        out.append((text.count("\n", 0, start) + 1, text[start:]))
    return out


def main():
    folder = sys.argv[1]
    linter = Linter(dialect="tsql")
    failures, parsed = [], 0
    for name, text in scripts(folder):
        # A sqlcmd line becomes an empty line, so line numbers stay those of the file.
        text = SQLCMD_LINE.sub("", text)
        for line, batch in batches(text):
            if not batch.strip() or all(l.strip().startswith("--") or not l.strip() for l in batch.splitlines()):
                continue
            batch = OR_ALTER_TRIGGER.sub("CREATE TRIGGER", batch)
            result = linter.parse_string(batch + "\nGO\n", fname=name)
            problems = [v.desc() for v in result.violations]
            if result.tree is None:
                problems.append("no parse tree")
            else:
                problems += ["unparsable: " + s.raw[:80] for s in result.tree.recursive_crawl("unparsable")]
            if problems:
                failures.append("%s, batch at line %d: %s" % (name, line, "; ".join(problems)))
            parsed += 1
    for f in failures:
        print("NOT PARSED " + f)
    print("%d batches parsed by the T-SQL grammar, %d not" % (parsed, len(failures)))
    return 1 if failures or parsed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
