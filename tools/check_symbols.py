#!/usr/bin/env python3
"""Fails when a static library defines a symbol outside the namespace ranvik.

Usage: check_symbols.py ARCHIVE...

Every function and object the archives define, local ones included, must be
ranvik's (ranvik:: or a nested namespace) or the standard library's
instantiations (std::, __gnu_cxx::); a caller linking them may then define any
global name of its own (wallClock, Graph, term, ...). Compiler-made symbols
(local labels, static initializers, the unwinder's references) are ignored.
The check reads the mangled names that `nm --defined-only` lists: an unmangled
name is a C function or a global variable, and a mangled one is judged by the
scope its nested name starts with.
"""
import re
import subprocess
import sys

# Scopes whose names are accepted, as the mangled <source-name>s that open them.
ACCEPTED_SCOPES = ("6ranvik", "9__gnu_cxx")
# Unmangled symbols the compiler makes for a translation unit.
COMPILER_MADE = re.compile(r"^(\.L|_GLOBAL__sub_I_|__gxx_personality_v0$)")


def in_accepted_scope(s):
    """True when the mangled fragment s (an <encoding> or a class <type>) names
    something declared in an accepted scope."""
    while True:
        if s.startswith("Z"):  # a local entity: Z <function encoding> E ...
            s = s[1:]
            continue
        if s.startswith("L"):  # internal linkage
            s = s[1:]
            continue
        break
    if s.startswith("St") or re.match(r"S[absiod]", s):  # ::std:: and its abbreviations
        return True
    if not s.startswith("N"):
        return False  # an unscoped name: the global namespace
    s = re.sub(r"^N[rVK]*[RO]?", "", s)
    if s.startswith("St") or re.match(r"S[absiod]", s):
        return True
    return s.startswith(ACCEPTED_SCOPES)


def accepted(symbol):
    if COMPILER_MADE.match(symbol):
        return True
    if symbol.startswith("DW.ref."):  # the unwinder's reference to a typeinfo or personality
        return accepted(symbol[len("DW.ref."):])
    if not symbol.startswith("_Z"):
        return False  # a C function or a global-namespace variable
    s = symbol[2:]
    if s[:2] in ("TV", "TI", "TS", "TT", "TH", "TW", "GV"):  # vtable, typeinfo, VTT, TLS, guard
        s = s[2:]
    elif s.startswith("Th") or s.startswith("Tv"):  # thunks: Th <offset> _ or Tv <offset> _ <offset> _
        m = re.match(r"T(h n?\d+_|v n?\d+_n?\d+_)".replace(" ", ""), s)
        if not m:
            return False
        s = s[m.end():]
    elif s.startswith("GR"):  # a reference temporary
        s = s[2:]
    return in_accepted_scope(s)


def main(argv):
    if len(argv) < 2:
        print("usage: check_symbols.py ARCHIVE...", file=sys.stderr)
        return 2
    bad = []
    for archive in argv[1:]:
        out = subprocess.run(["nm", "--defined-only", archive], capture_output=True, text=True)
        if out.returncode != 0:
            print(f"nm failed on {archive}: {out.stderr.strip()}", file=sys.stderr)
            return 2
        member = ""
        for line in out.stdout.splitlines():
            if line.endswith(":") and " " not in line:
                member = line[:-1]
                continue
            parts = line.split()
            if len(parts) < 3 or parts[1] in ("N", "n", "a"):
                continue
            if not accepted(parts[2]):
                bad.append((archive, member, parts[2]))
    if bad:
        names = subprocess.run(["c++filt"], input="\n".join(b[2] for b in bad), capture_output=True,
                               text=True).stdout.splitlines()
        for (archive, member, _), name in zip(bad, names):
            print(f"{archive}({member}): {name}")
        print(f"{len(bad)} symbol(s) outside the namespace ranvik")
        return 1
    print(f"no symbol outside the namespace ranvik in {len(argv) - 1} archive(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
