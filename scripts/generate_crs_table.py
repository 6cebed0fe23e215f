#!/usr/bin/env python3
"""Writes the table of coordinate systems that a build without PROJ at run time carries for --srs.

    generate_crs_table.py OUTPUT.cpp [--codes N,N,...] [--names NAME;NAME;...] [--inflated]
    generate_crs_table.py --check

Each EPSG coordinate system of the PROJ database on this machine, and each of their names and
aliases, is read with the same PROJ calls that the build with PROJ makes for --srs (proj_create,
then proj_as_wkt in ESRI's WKT on one line), through the host's libproj and ctypes, so that both
builds write the same .prj bytes. OUTPUT.cpp defines the table, deflated with zlib, as an array
of bytes (see cli/crs_table.h for its layout). --codes and --names limit it to those entries (a
small table for the tests); with --inflated, OUTPUT is the table itself, not deflated. --check
prints the path of PROJ's database and exits 0 where the host's PROJ can be loaded, else 1.

The table is the same for the same PROJ database: entries are sorted, and nothing else (time,
paths) goes into it.
"""
import ctypes
import ctypes.util
import os
import sqlite3
import struct
import sys
import zlib

# proj.h's PJ_WKT1_ESRI: the last of PJ_WKT_TYPE, whose values are part of PROJ's stable API.
PJ_WKT1_ESRI = 5
# Offsets that stand for an answer other than a WKT (as in cli/crs_table.h).
VERTICAL = 0xFFFFFFFF
NO_ESRI_FORM = 0xFFFFFFFE
# The characters that make a definition something other than a name (a code, a PROJ string,
# WKT, PROJJSON), as cli/coordinate_system.cpp tells them without PROJ.
NOT_IN_A_NAME = set(":=[{")
BLANKS = " \t"
# A bare name, without these, is first asked about in PROJ's database for an exact match
# (proj_create would take the closest one).
NOT_IN_A_BARE_NAME = set(":=[({")


def load_proj():
    name = ctypes.util.find_library("proj")
    if name is None:
        return None
    try:
        proj = ctypes.CDLL(name)
    except OSError:
        return None
    pointer = ctypes.c_void_p
    signatures = {
        "proj_context_create": (pointer, []),
        "proj_context_destroy": (None, [pointer]),
        "proj_context_get_database_path": (ctypes.c_char_p, [pointer]),
        "proj_create": (pointer, [pointer, ctypes.c_char_p]),
        "proj_destroy": (None, [pointer]),
        "proj_is_crs": (ctypes.c_int, [pointer]),
        "proj_get_type": (ctypes.c_int, [pointer]),
        "proj_as_wkt": (ctypes.c_char_p,
                        [pointer, pointer, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p)]),
        "proj_create_from_name": (pointer, [pointer, ctypes.c_char_p, ctypes.c_char_p, pointer,
                                            ctypes.c_size_t, ctypes.c_int, ctypes.c_size_t,
                                            pointer]),
        "proj_list_get_count": (ctypes.c_int, [pointer]),
        "proj_list_destroy": (None, [pointer]),
    }
    for function, (result, arguments) in signatures.items():
        getattr(proj, function).restype = result
        getattr(proj, function).argtypes = arguments
    return proj


class Reader:
    """The answer of the PROJ path of --srs for a definition, as the table holds it."""

    LOG_FUNCTION = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p)

    def __init__(self, proj):
        self.proj = proj
        self.context = proj.proj_context_create()
        # PROJ's own messages are none of the table's business.
        self.silence = self.LOG_FUNCTION(lambda data, level, message: None)
        proj.proj_log_func.argtypes = [ctypes.c_void_p, ctypes.c_void_p, self.LOG_FUNCTION]
        proj.proj_log_func(self.context, None, self.silence)
        self.options = (ctypes.c_char_p * 2)(b"MULTILINE=NO", None)
        self.vertical_type = self.type_of("EPSG:5773")  # EGM96 height
        if self.vertical_type is None:
            sys.exit("PROJ cannot read EPSG:5773: is its database (proj.db) installed?")

    def type_of(self, definition):
        crs = self.proj.proj_create(self.context, definition.encode())
        if not crs:
            return None
        kind = self.proj.proj_get_type(crs)
        self.proj.proj_destroy(crs)
        return kind

    def answer(self, definition):
        """A WKT (bytes), VERTICAL, NO_ESRI_FORM, or None where PROJ knows no such system."""
        crs = self.proj.proj_create(self.context, definition.encode())
        if not crs:
            return None
        try:
            if not self.proj.proj_is_crs(crs):
                return None
            if self.proj.proj_get_type(crs) == self.vertical_type:
                return VERTICAL
            wkt = self.proj.proj_as_wkt(self.context, crs, PJ_WKT1_ESRI, self.options)
            return NO_ESRI_FORM if wkt is None else wkt
        finally:
            self.proj.proj_destroy(crs)

    def names_exactly(self, name):
        """Whether the database holds an object of exactly that name or alias, as the PROJ path
        asks before it takes a name (proj_create would take the closest one)."""
        found = self.proj.proj_create_from_name(self.context, None, name.strip(BLANKS).encode(),
                                                None, 0, 0, 1, None)
        if not found:
            return False
        known = self.proj.proj_list_get_count(found) > 0
        self.proj.proj_list_destroy(found)
        return known

    def database(self):
        return self.proj.proj_context_get_database_path(self.context).decode()


def name_key(name):
    """The key a name is found by: PROJ matches names in any ASCII letter case."""
    return name.strip(BLANKS).encode().lower()


def epsg_entries(reader, codes, names):
    database = sqlite3.connect("file:%s?mode=ro" % reader.database(), uri=True)
    if codes is None:
        codes = sorted(row[0] for row in database.execute(
            "SELECT DISTINCT CAST(code AS INTEGER) FROM crs_view "
            "WHERE auth_name = 'EPSG' AND code GLOB '[0-9]*' AND code NOT GLOB '*[^0-9]*'"))
    # Names from the database are exact names by their origin; others are asked about.
    given_names = names is not None
    if not given_names:
        names = sorted({row[0] for row in database.execute(
            "SELECT name FROM crs_view WHERE auth_name = 'EPSG' "
            "UNION SELECT alias_name.alt_name FROM alias_name JOIN crs_view "
            "ON alias_name.table_name = crs_view.table_name "
            "AND alias_name.auth_name = crs_view.auth_name AND alias_name.code = crs_view.code "
            "WHERE crs_view.auth_name = 'EPSG'")})
    by_code = {}
    for code in codes:
        answer = reader.answer("EPSG:%d" % code)
        if answer is not None:
            by_code[code] = answer
    by_name = {}
    clashing = set()
    for name in names:
        # A name is read as PROJ's path reads it. One with a character of a code, a PROJ string
        # or WKT, or one that PROJ reads otherwise in another letter case, is left out rather
        # than guessed.
        if NOT_IN_A_NAME & set(name) or not name.strip(BLANKS) or not name.isascii():
            continue
        key = name_key(name)
        if given_names and NOT_IN_A_BARE_NAME.isdisjoint(name) and not reader.names_exactly(name):
            continue
        answer = reader.answer(name)
        if answer is None or key in clashing:
            continue
        if key in by_name and by_name[key] != answer:
            del by_name[key]
            clashing.add(key)
            continue
        by_name[key] = answer
    return by_code, by_name


def table_bytes(by_code, by_name):
    """code_count, name_count (u32 each, little-endian); code_count (code, text) pairs sorted by
    code; name_count (name, text) pairs sorted by name; then the NUL-ended strings, each once,
    that the offsets count from."""
    strings = bytearray()
    offsets = {}

    def offset_of(text):
        if isinstance(text, int):
            return text
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text + b"\0")
        return offsets[text]

    codes = [(code, offset_of(by_code[code])) for code in sorted(by_code)]
    names = [(offset_of(key), offset_of(by_name[key])) for key in sorted(by_name)]
    out = bytearray(struct.pack("<II", len(codes), len(names)))
    for pair in codes + names:
        out.extend(struct.pack("<II", *pair))
    return bytes(out + strings)


def cpp_source(table):
    deflated = zlib.compress(table, 9)
    lines = [
        "// Generated by scripts/generate_crs_table.py from PROJ's database: do not edit.",
        '#include "cli/crs_table.h"',
        "",
        "namespace tavrix::cli {",
        "",
        "extern const std::size_t crs_table_inflated_size = %d;" % len(table),
        "extern const std::size_t crs_table_deflated_size = %d;" % len(deflated),
        "extern const unsigned char crs_table_deflated[] = {",
    ]
    for start in range(0, len(deflated), 24):
        lines.append("    " + ",".join(str(b) for b in deflated[start:start + 24]) + ",")
    lines += ["};", "", "}  // namespace tavrix::cli", ""]
    return "\n".join(lines), len(deflated)


def main(arguments):
    proj = load_proj()
    if proj is None:
        if arguments != ["--check"]:
            print("PROJ's library (libproj) cannot be loaded", file=sys.stderr)
        return 1
    if arguments == ["--check"]:
        print(Reader(proj).database())
        return 0
    output = arguments[0]
    codes = names = None
    options = arguments[1:]
    inflated = "--inflated" in options
    if inflated:
        options.remove("--inflated")
    while options:
        option, value = options[0], options[1]
        options = options[2:]
        if option == "--codes":
            codes = [int(code) for code in value.split(",")]
        elif option == "--names":
            names = value.split(";")
        else:
            sys.exit("unknown option " + option)
    reader = Reader(proj)
    by_code, by_name = epsg_entries(reader, codes, names)
    table = table_bytes(by_code, by_name)
    source, deflated_size = cpp_source(table)
    # Whole or not at all: a build stopped halfway leaves no table that looks made.
    with open(output + ".partial", "wb") as out:
        out.write(table if inflated else source.encode("ascii"))
    os.replace(output + ".partial", output)
    print("coordinate systems: %d codes, %d names, %d bytes, %d deflated" %
          (len(by_code), len(by_name), len(table), deflated_size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
