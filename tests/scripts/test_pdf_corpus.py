#!/usr/bin/python3
"""The view-settings editor on a corpus of real producers' PDF files.

Generates the corpus (tests/corpus/make_corpus.py), runs the command-line
driver in place on a copy of every file with several value combinations and
checks each result with tools that share no code with the editor:
  - qpdf --check reports no warning the input did not have, and every object
    that qpdf finds through the cross-reference data sits where the moved
    bytes put it;
  - pikepdf reads back exactly the three values set, and every other catalog
    and viewer-preferences entry unchanged;
  - every byte outside the replaced dictionaries and the rewritten position
    numbers is unchanged, and every rewritten position number is right;
  - the original is kept as the ".bak" backup;
  - a file the editor refuses is left untouched, with no backup and no
    temporary file beside it.
A catalog or viewer preferences inside an object stream are edited by
rewriting that stream: every other object in it must keep its place and value;
inside an encrypted file the editor must refuse it. Files with cross-reference streams may be refused while the editor
does not read them (XREF_STREAMS_EDITED below).

    test_pdf_corpus.py [--keep FOLDER] [--only SUBSTRING]
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(os.environ.get("SANDREL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD = Path(os.environ.get("SANDREL_BUILD_DIR", SOURCE / "build"))
DRIVER = BUILD / "tests" / "pdf_view_settings"
sys.path.insert(0, str(SOURCE / "tests" / "corpus"))
import make_corpus  # noqa: E402

# Set to True once the editor keeps cross-reference streams valid: from then on
# a file with them whose catalog is a plain object must be edited, not refused.
XREF_STREAMS_EDITED = True

# Files the editor fails on today, by name, with the reason. Only scope limits
# of the editor belong here; every other failure is a fault to mend. Layouts
# beyond the editor's reading limits (a dictionary longer than it reads,
# "startxref" far from the end, odd bytes before "trailer") are recognised
# from the file itself and reported as known, not listed here.
KNOWN_FAILURES = {}

# The longest catalog, viewer preferences or trailer dictionary the editor reads.
LONGEST_DICTIONARY = 8 << 20

MODES = {1: "/UseOutlines", 2: "/UseThumbs"}
LAYOUTS = {1: "/SinglePage", 2: "/TwoPageLeft", 3: "/TwoPageRight", 4: "/OneColumn",
           5: "/TwoColumnLeft", 6: "/TwoColumnRight"}
DIRECTIONS = {1: "/L2R", 2: "/R2L"}
WHITESPACE = b"\x00\t\n\x0c\r "


class Failure(Exception):
    pass




# ------------------------------------------------------------- PDF syntax

def skip_space(data, i):
    """Past white space and comments."""
    while i < len(data):
        if data[i] in WHITESPACE:
            i += 1
        elif data[i] == 0x25:  # %
            while i < len(data) and data[i] not in b"\r\n":
                i += 1
        else:
            break
    return i


def string_end(data, i):
    """data[i] is "(": the position after the balanced literal string."""
    depth = 0
    while i < len(data):
        ch = data[i]
        if ch == 0x5C:  # backslash escapes the next byte
            i += 2
            continue
        if ch == 0x28:
            depth += 1
        elif ch == 0x29:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise Failure("unterminated string")


def dictionary_end(data, i):
    """data[i:i+2] is "<<": the position after the balanced dictionary."""
    depth = 0
    while i < len(data):
        if data.startswith(b"<<", i):
            depth += 1
            i += 2
        elif data.startswith(b">>", i):
            depth -= 1
            i += 2
            if depth == 0:
                return i
        elif data[i] == 0x3C:  # hex string
            i = data.index(b">", i) + 1
        elif data[i] == 0x28:
            i = string_end(data, i)
        elif data[i] == 0x25:
            i = skip_space(data, i)
        else:
            i += 1
    raise Failure("unterminated dictionary")


HEADER = re.compile(rb"(\d+)[\0\t\n\x0c\r ]+(\d+)[\0\t\n\x0c\r ]+obj")


def object_dictionary(data, offset):
    """The span of the dictionary of the object whose header is at offset."""
    header = HEADER.match(data, offset)
    if not header:
        raise Failure("no object header at %d" % offset)
    start = skip_space(data, header.end())
    if not data.startswith(b"<<", start):
        raise Failure("no dictionary in the object at %d" % offset)
    return start, dictionary_end(data, start)


def object_end(data, offset):
    """The position after "endobj" of the object whose header is at offset."""
    end = data.find(b"endobj", offset)
    if end < 0:
        raise Failure("no endobj after %d" % offset)
    return end + 6


def digits_at(data, i):
    m = re.compile(rb"\d+").match(data, i)
    if not m:
        raise Failure("no number at %d: %r" % (i, data[i:i + 20]))
    return m


# --------------------------------------------------- regions of the input

class Region:
    """A part of the input that the edit may change.

    kind: "dict" (a replaced dictionary), "entry" (a ten-digit offset),
    "number" (a position number: startxref, /Prev, /XRefStm), "optional"
    (a linearization number, rewritten or left alone), "object" (a whole
    object whose contents the edit may re-encode, checked through qpdf).
    """

    def __init__(self, kind, start, end, what, value=None):
        self.kind, self.start, self.end, self.what, self.value = kind, start, end, what, value
        self.new_start = self.new_end = None

    def __repr__(self):
        return "%s %s [%d,%d)" % (self.kind, self.what, self.start, self.end)


def number_region(kind, data, i, what):
    m = digits_at(data, i)
    return Region(kind, m.start(), m.end(), what, int(m.group()))


def cross_reference_regions(data, xref, quirks):
    """Every position number of the cross-reference chain, and the objects
    of any cross-reference streams (with their /Length objects). Adds to
    quirks the layouts that the editor's text scan does not read."""
    tail = list(re.finditer(rb"startxref[\0\t\n\x0c\r ]+(\d+)", data[-1100:]))
    if not tail:
        raise Failure("no startxref")
    base = len(data) - len(data[-1100:])
    regions = [Region("number", base + tail[-1].start(1), base + tail[-1].end(1), "startxref",
                      int(tail[-1].group(1)))]
    streams = False
    if b"startxref" not in data[-1024:]:
        quirks.add("\"startxref\" not within the last 1024 bytes")
    todo, seen = [int(tail[-1].group(1))], set()
    # Each revision's own startxref right after its section: a position
    # number too when it names a section of the chain.
    revision_ends = []
    while todo:
        position = todo.pop()
        if position in seen or position >= len(data):
            continue
        seen.add(position)
        classic = data.startswith(b"xref", position)
        if not classic:
            # a number may name blank bytes before a stream's "N G obj" header,
            # as Acrobat's updates do
            while position < len(data) and data[position] in WHITESPACE:
                position += 1
        if classic:
            i = skip_space(data, position + 4)
            while not data.startswith(b"trailer", i):
                header = re.compile(rb"(\d+)[ ]+(\d+)").match(data, i)
                if not header:
                    raise Failure("bad subsection header at %d" % i)
                i = skip_space(data, header.end())
                # 20-byte lines, or 19 when a single CR or LF ends them
                size = 19 if data[i + 18:i + 19] in (b"\r", b"\n") and data[i + 19:i + 20] not in b"\r\n " else 20
                for k in range(int(header.group(2))):
                    entry = data[i:i + size]
                    if entry[17:18] == b"n":
                        regions.append(Region("entry", i, i + 10, "entry", int(entry[:10])))
                    i += size
                blank = i
                while blank < len(data) and data[blank] in b"\r\n ":
                    blank += 1
                if skip_space(data, i) != blank:
                    quirks.add("bytes other than CR, LF and SPACE between the last entry and the next subsection"
                               " or \"trailer\"")
                i = skip_space(data, i)
            start = skip_space(data, i + 7)
            trailer = data[start:dictionary_end(data, start)]
            revision_ends.append(dictionary_end(data, start))
            if len(trailer) > LONGEST_DICTIONARY:
                quirks.add("a trailer longer than the editor reads")
        else:
            streams = True
            end = object_end(data, position)
            revision_ends.append(end)
            regions.append(Region("object", position, end, "cross-reference stream"))
            start, stop = object_dictionary(data, position)
            trailer = data[start:stop]
            length = re.search(rb"/Length[\0\t\n\x0c\r ]+(\d+)[\0\t\n\x0c\r ]+(\d+)[\0\t\n\x0c\r ]+R", trailer)
            if length and int(length.group(1)) in xref:
                at = xref[int(length.group(1))]
                regions.append(Region("object", at, object_end(data, at), "stream length"))
        for key in (b"/Prev", b"/XRefStm"):
            m = re.search(re.escape(key) + rb"[\0\t\n\x0c\r ]+(\d+)", trailer)
            if m:
                if classic:  # a stream's own numbers lie inside its object
                    regions.append(number_region("number", data, start + m.start(1), key.decode()))
                todo.append(int(m.group(1)))
    for end in revision_ends:
        m = re.compile(rb"[\0\t\n\x0c\r ]*startxref[\0\t\n\x0c\r ]+(\d+)").match(data, end)
        if m and int(m.group(1)) in seen and m.start(1) != regions[0].start:
            regions.append(Region("number", m.start(1), m.end(1), "revision startxref", int(m.group(1))))
    return regions, streams


def text_scan_quirks(data, offset, what):
    """The ways an object at offset lies outside what the editor reads: its
    dictionary, after the header "N G obj", white space and comments, must be
    no longer than the editor reads."""
    start, end = object_dictionary(data, offset)
    if end - start > LONGEST_DICTIONARY:
        return ["the %s dictionary is longer than the editor reads" % what]
    return []


def linearization_regions(data):
    first = HEADER.search(data, 0, 1024)
    if not first:
        return []
    start = skip_space(data, first.end())
    if not data.startswith(b"<<", start):
        return []
    end = dictionary_end(data, start)
    if b"/Linearized" not in data[start:end]:
        return []
    regions = []
    for m in re.finditer(rb"/([LET])[\0\t\n\x0c\r ]+(\d+)|/H[\0\t\n\x0c\r ]*\[[\0\t\n\x0c\r ]*(\d+)",
                         data[start:end]):
        group = 2 if m.group(2) else 3
        regions.append(number_region("optional", data, start + m.start(group), "linearization"))
    return regions


# ------------------------------------------------------------ the oracles

def qpdf(*args):
    return subprocess.run(["qpdf", "--password=", *map(str, args)], capture_output=True, timeout=60)


def qpdf_warnings(path, with_xref=False):
    """qpdf --check: its exit status and its warnings, offsets blanked. With
    with_xref, the same run of qpdf also lists the cross-reference data (see
    parse_xref), which is returned third (else None); after a check that
    found errors qpdf lists nothing, and lists it in a run of its own."""
    result = qpdf("--check", *(["--show-xref"] if with_xref else []), path)
    text = (result.stdout + result.stderr).decode(errors="replace")
    lines = set()
    for line in text.splitlines():
        if line.startswith(("No syntax or stream encoding errors", "errors that qpdf cannot detect")):
            continue  # qpdf's note on a clean file, printed only when the check finds nothing
        if "WARNING" in line or "ERROR" in line or "error" in line.lower() or "damaged" in line:
            line = line.replace(str(path), "FILE")
            # Offsets move with the edit, and so does the length qpdf finds
            # for a stream whose /Length it does not read (an indirect one).
            line = re.sub(r"recovered stream length: \d+", "recovered stream length: N", line)
            lines.add(re.sub(r"offset \d+", "offset N", line))
    if not with_xref:
        return result.returncode, lines, None
    # qpdf lists nothing after a check that found errors: a run of its own then.
    listing = result.stdout if result.returncode != 2 else qpdf("--show-xref", path).stdout
    return result.returncode, lines, parse_xref(listing.decode(errors="replace"))


def linearization(path):
    """qpdf --check-linearization: "clean", "none" (not linearized) or its report."""
    result = qpdf("--check-linearization", path)
    text = (result.stdout + result.stderr).decode(errors="replace").replace(str(path), "FILE").strip()
    if result.returncode == 0 and text == "FILE: no linearization errors":
        return "clean"
    if result.returncode == 0 and text == "FILE is not linearized":
        return "none"
    return text


def parse_xref(listing):
    """As qpdf reads the cross-reference data (its --show-xref listing):
    object number -> offset, or None for an object inside an object stream;
    and object number -> (object stream, index) for the objects inside object
    streams."""
    table, compressed = {}, {}
    for m in re.finditer(r"^(\d+)/\d+: (?:uncompressed; offset = (\d+)|compressed; stream = (\d+), index = (\d+))",
                         listing, re.M):
        table[int(m.group(1))] = int(m.group(2)) if m.group(2) else None
        if m.group(3):
            compressed[int(m.group(1))] = (int(m.group(3)), int(m.group(4)))
    return table, compressed


def stream_object_values(path, numbers):
    """The PDF text of each object, as pikepdf reads it."""
    import pikepdf
    with pikepdf.open(path, password="") as pdf:
        return {n: pdf.get_object((n, 0)).unparse() for n in numbers}


def unparse(value):
    """PDF text of a value; pikepdf hands out numbers and booleans as Python's."""
    import pikepdf
    if isinstance(value, bool):
        return b"true" if value else b"false"
    if isinstance(value, pikepdf.Object):
        return value.unparse()
    return str(value).encode()


def catalog_facts(path):
    import pikepdf
    with pikepdf.open(path, password="") as pdf:
        root = pdf.Root
        facts = {
            "root": root.objgen[0],
            "keys": {k: unparse(v) for k, v in root.items()},
            "encrypted": pdf.is_encrypted,
            "vp": None,
            "vp_keys": {},
        }
        vp = root.get("/ViewerPreferences")
        if vp is not None and isinstance(vp, pikepdf.Dictionary):
            facts["vp"] = vp.objgen[0] if vp.is_indirect else None
            facts["vp_keys"] = {k: unparse(v) for k, v in vp.items()}
    return facts


def check_readback(before, after, combination):
    mode, layout, direction = combination
    keys = after["keys"]
    for key, table, code in (("/PageMode", MODES, mode), ("/PageLayout", LAYOUTS, layout)):
        want = table.get(code)
        got = keys.get(key)
        if (want is None and got is not None) or (want is not None and got != want.encode()):
            raise Failure("%s reads back as %r, wanted %r" % (key, got, want))
    want = DIRECTIONS.get(direction)
    got = after["vp_keys"].get("/Direction")
    if (want is None and got is not None) or (want is not None and got != want.encode()):
        raise Failure("/Direction reads back as %r, wanted %r" % (got, want))
    for key, value in before["keys"].items():
        if key not in ("/PageMode", "/PageLayout", "/ViewerPreferences") and keys.get(key) != value:
            raise Failure("catalog entry %s changed: %r -> %r" % (key, value, keys.get(key)))
    for key in set(keys) - set(before["keys"]) - {"/PageMode", "/PageLayout", "/ViewerPreferences"}:
        raise Failure("catalog entry %s added" % key)
    if before["vp"] is not None and before["vp"] != after["vp"]:
        raise Failure("the viewer preferences object %s became %s" % (before["vp"], after["vp"]))
    for key, value in before["vp_keys"].items():
        if key != "/Direction" and after["vp_keys"].get(key) != value:
            raise Failure("viewer preference %s changed" % key)


def same_encoding(old, new):
    """A cross-reference stream is written again with its filter and predictor."""
    for key in (rb"/Filter\s*/(\w+)", rb"/Predictor\s+(\d+)", rb"/Type\s*/(\w+)"):
        before, after = re.search(key, old), re.search(key, new)
        if (before and before.group(1)) != (after and after.group(1)):
            raise Failure("cross-reference stream %r changed: %r -> %r" % (
                key, before and before.group(1), after and after.group(1)))


def compare_bytes(old, new, regions):
    """Walks the input and the output side by side: every byte outside the
    regions must be equal; answers the shift function of positions."""
    cursor, last = 0, 0
    for region in regions:
        segment = old[last:region.start]
        if new[cursor:cursor + len(segment)] != segment:
            at = next(k for k in range(len(segment)) if cursor + k >= len(new) or new[cursor + k] != segment[k])
            raise Failure("byte changed outside the edited parts: input %d, output %d: %r -> %r (next region: %r)"
                          % (last + at, cursor + at, old[last + at:last + at + 24], new[cursor + at:cursor + at + 24],
                             region))
        cursor += len(segment)
        region.new_start = cursor
        if region.kind == "dict":
            if not new.startswith(b"<<", cursor):
                raise Failure("no dictionary where the %s was: %r" % (region.what, new[cursor:cursor + 30]))
            region.new_end = dictionary_end(new, cursor)
        elif region.kind in ("entry", "number", "optional"):
            region.new_end = digits_at(new, cursor).end()
        else:
            header = HEADER.match(old, region.start)
            if not new.startswith(header.group(), cursor):
                raise Failure("%s moved or lost its header" % region.what)
            region.new_end = object_end(new, cursor)
            if region.what == "cross-reference stream":
                same_encoding(old[region.start:region.end], new[region.new_start:region.new_end])
        cursor, last = region.new_end, region.end
    if new[cursor:] != old[last:]:
        raise Failure("bytes changed after the last edited part (input %d, output %d)" % (last, cursor))

    shifts = [(r.end, (r.new_end - r.new_start) - (r.end - r.start)) for r in regions]

    def moved(position):
        return position + sum(delta for end, delta in shifts if end <= position)

    for region in regions:
        if region.kind not in ("entry", "number", "optional"):
            continue
        text = new[region.new_start:region.new_end]
        value = int(text)
        want = len(new) if region.what == "linearization" and region.value == len(old) else moved(region.value)
        if region.kind == "optional" and value == region.value:
            continue
        if value != want:
            raise Failure("%s at %d is %d, the moved position is %d" % (region.what, region.start, value, want))
        old_text = old[region.start:region.end]
        if region.kind == "entry" and len(text) != 10:
            raise Failure("entry at %d lost its ten digits: %r" % (region.start, text))
        if old_text.startswith(b"0") and len(old_text) > 1 and len(text) != max(len(old_text), len(str(want))):
            raise Failure("zero-padded %s %r lost its width: %r" % (region.what, old_text, text))
    return moved


# ------------------------------------------------------------- one case

class Case:
    def __init__(self, made, work):
        self.made = made
        self.work = work
        self.data = made.path.read_bytes()
        self.rc, self.warnings, (self.xref, self.compressed) = qpdf_warnings(made.path, with_xref=True)
        self.unreadable = None
        try:
            self.facts = catalog_facts(made.path)
        except Exception as error:  # noqa: BLE001 - pikepdf's own error types
            if made.expect == "edit":
                raise
            # no library can read it: nothing may be edited
            self.unreadable = str(error)
            self.facts = {"root": None, "vp": None}
        self.quirks = set()
        self.catalog_offset = self.xref.get(self.facts["root"])
        vp = self.facts["vp"]
        self.vp_compressed = vp is not None and vp in self.xref and self.xref[vp] is None
        # the object streams that hold the catalog or its viewer preferences,
        # which the edit writes anew
        self.rewritten = sorted({self.compressed[n][0] for n in (self.facts["root"], vp) if n in self.compressed})
        self.damaged = self.rc != 0 or made.expect != "edit"
        try:
            if self.unreadable:
                raise Failure(self.unreadable)
            self.chain, self.streams = cross_reference_regions(self.data, self.xref, self.quirks)
            # linearized, and clean as qpdf sees it
            self.linearized = bool(linearization_regions(self.data)) and linearization(made.path) == "clean"
            if self.catalog_offset is not None:
                self.quirks.update(text_scan_quirks(self.data, self.catalog_offset, "catalog"))
            if vp is not None and self.xref.get(vp) is not None:
                self.quirks.update(text_scan_quirks(self.data, self.xref[vp], "viewer preferences"))
        except Failure:
            if not self.damaged:
                raise
            # a damaged file that the walk cannot follow: its result is
            # checked by qpdf and pikepdf alone
            self.chain, self.streams, self.linearized = None, False, False

    def expectation(self):
        if self.made.expect == "refuse" or self.unreadable:
            return "refuse", self.made.note
        if self.rewritten and self.facts["encrypted"]:
            return "refuse", "catalog or viewer preferences inside an encrypted object stream"
        if self.streams and not XREF_STREAMS_EDITED:
            return "edit-or-refuse", "cross-reference streams"
        if self.rc != 0:
            return "edit-or-refuse", "qpdf finds faults in the input"
        return self.made.expect, self.made.note

    def regions(self):
        regions = list(self.chain) + linearization_regions(self.data)
        if self.catalog_offset is not None:
            start, end = object_dictionary(self.data, self.catalog_offset)
            regions.append(Region("dict", start, end, "catalog"))
        for number in self.rewritten:
            at = self.xref[number]
            regions.append(Region("object", at, object_end(self.data, at), "object stream"))
            start, stop = object_dictionary(self.data, at)
            length = re.search(rb"/Length[\0\t\n\x0c\r ]+(\d+)[\0\t\n\x0c\r ]+(\d+)[\0\t\n\x0c\r ]+R",
                               self.data[start:stop])
            if length and self.xref.get(int(length.group(1))) is not None:
                at = self.xref[int(length.group(1))]
                if not any(r.start == at for r in regions):
                    regions.append(Region("object", at, object_end(self.data, at), "stream length"))
        vp = self.facts["vp"]
        if vp is not None and self.xref.get(vp) is not None:
            start, end = object_dictionary(self.data, self.xref[vp])
            regions.append(Region("dict", start, end, "viewer preferences"))
        regions.sort(key=lambda r: r.start)
        for a, b in zip(regions, regions[1:]):
            if b.start < a.end:
                raise Failure("overlapping parts %r and %r" % (a, b))
        return regions

    def run(self, combination):
        folder = Path(tempfile.mkdtemp(dir=self.work))
        target = folder / self.made.path.name
        target.write_bytes(self.data)
        result = subprocess.run([str(DRIVER), str(target), str(target), *map(str, combination)],
                                capture_output=True, timeout=60)
        if result.returncode not in (0, 1, 2, 3):
            raise Failure("driver crashed (status %d): %s" % (result.returncode, result.stderr.decode()[-300:]))
        left = sorted(p.name for p in folder.iterdir())
        if result.returncode != 0:
            if target.read_bytes() != self.data:
                raise Failure("refused (status %d) but the file changed" % result.returncode)
            if left != [target.name]:
                raise Failure("refused but left files behind: %s" % left)
            shutil.rmtree(folder)
            return "refused"
        backup = target.with_suffix(".bak")
        if not backup.exists() or backup.read_bytes() != self.data:
            raise Failure("no backup equal to the original: %s" % left)
        if len(left) != 2:
            raise Failure("files left behind: %s" % left)
        self.check_output(target, combination)
        shutil.rmtree(folder)
        return "edited"

    def check_output(self, path, combination):
        new = path.read_bytes()
        need_xref = (self.chain is not None and self.streams) or self.rewritten
        rc, warnings, xref = qpdf_warnings(path, with_xref=bool(need_xref))
        added = warnings - self.warnings
        # A linearized file either keeps every object in place and stays
        # linearized, or changes its length and is plainly not linearized:
        # qpdf finds nothing new either way, and never stale hints.
        if added or rc > max(self.rc, 0):
            raise Failure("qpdf --check: status %d, new warnings: %s" % (rc, sorted(added)[:3]))
        if self.linearized:
            after = linearization(path)
            if after not in ("clean", "none"):
                raise Failure("linearized with errors: %s" % after[:200])
            if after == "clean" and len(new) != len(self.data):
                raise Failure("still linearized at another length")
        if self.chain is not None:
            moved = compare_bytes(self.data, new, self.regions())
        if need_xref:
            new_xref, new_compressed = xref
        if self.chain is not None and self.streams:
            # the walk checks every classic entry itself; the offsets that a
            # stream holds are checked through qpdf
            for number, offset in self.xref.items():
                if offset is not None and new_xref.get(number) != moved(offset):
                    raise Failure("object %d: qpdf finds it at %s, it moved to %d"
                                  % (number, new_xref.get(number), moved(offset)))
        if self.rewritten:
            # every other object of a rewritten object stream keeps its place
            # and its value
            if new_compressed != self.compressed:
                raise Failure("objects moved between object streams or indexes")
            others = [n for n, (stream, _) in self.compressed.items()
                      if stream in self.rewritten and n not in (self.facts["root"], self.facts["vp"])]
            if stream_object_values(path, others) != stream_object_values(self.made.path, others):
                raise Failure("an object inside a rewritten object stream changed its value")
        try:
            after = catalog_facts(path)
        except Exception as error:  # noqa: BLE001 - pikepdf's own error types
            raise Failure("pikepdf opened the input but cannot open the result: %s" % error) from error
        check_readback(self.facts, after, combination)


def combinations(index):
    """Two fixed combinations and one that turns through every code."""
    return [(1, 2, 2), (0, 0, 0), (1 + index % 2, 1 + index % 6, 1 + (index // 2) % 2)]


def run_case(made, index, work):
    outcomes = []
    try:
        case = Case(made, work)
        expect, why = case.expectation()
    except Exception as error:  # noqa: BLE001 - any fault in reading the input is reported
        return made, "edit", "", [("setup", "FAIL", "reading the input: %r" % error)]
    known = KNOWN_FAILURES.get(made.name)
    for combination in combinations(index):
        label = "%d,%d,%d" % combination
        try:
            outcome = case.run(combination)
        except Exception as error:  # noqa: BLE001
            detail = str(error) if isinstance(error, Failure) else repr(error)
            outcomes.append((label, "known" if known else "FAIL", detail))
            continue
        if outcome == "refused" and expect == "edit":
            if case.quirks or known:
                reason = "; ".join(sorted(case.quirks)) or known
                outcomes.append((label, "known", "refused (outside the text scan: %s)" % reason))
            else:
                outcomes.append((label, "FAIL", "refused a file it must edit"))
        elif outcome == "edited" and expect == "refuse":
            outcomes.append((label, "FAIL", "edited a file it must refuse"))
        else:
            outcomes.append((label, outcome, ""))
    return made, expect, why, outcomes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keep", help="build the corpus in this folder and keep it")
    parser.add_argument("--only", help="only files whose name holds this text")
    args = parser.parse_args()
    if not DRIVER.exists():
        print("driver not built: %s" % DRIVER)
        return 1
    if not shutil.which("qpdf") or not make_corpus.have_module("pikepdf"):
        print("SKIP: the oracles qpdf and python3-pikepdf are not installed")
        return 0
    with tempfile.TemporaryDirectory(prefix="sandrel-corpus-") as temp:
        folder = Path(args.keep) if args.keep else Path(temp) / "corpus"
        corpus = make_corpus.build(folder)
        for name, reason in corpus.skipped:
            print("note: skipped %s: %s" % (name, reason))
        work = Path(temp) / "work"
        work.mkdir()
        files = [m for m in corpus.made if not args.only or args.only in m.name]
        # A process per file at a time, as many as there are processors.
        with concurrent.futures.ProcessPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
            results = list(pool.map(run_case, files, [corpus.made.index(m) for m in files], [work] * len(files)))
    failures, known, refusals = [], [], []
    for made, expect, why, outcomes in results:
        for label, outcome, detail in outcomes:
            line = "%s [%s] %s" % (made.name, label, detail)
            if outcome == "FAIL":
                failures.append("%s (%s%s)" % (line, made.producer, ": " + made.note if made.note else ""))
            elif outcome == "known":
                known.append(line)
            elif outcome == "refused":
                refusals.append("%s [%s] (%s: %s)" % (made.name, label, expect, why))
    edited = sum(1 for r in results for o in r[3] if o[1] == "edited")
    print("%d files, %d edits checked, %d refusals allowed, %d known failures, %d failures"
          % (len(results), edited, len(refusals), len(known), len(failures)))
    for line in refusals:
        print("refused: " + line)
    for line in known:
        print("known failure: " + line)
    for line in failures:
        print("FAIL: " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
