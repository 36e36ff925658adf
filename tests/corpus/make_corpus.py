#!/usr/bin/python3
"""Builds a varied corpus of real-world PDF files for the view-settings editor.

The files come from the PDF producers installed on this machine (Ghostscript,
qpdf, pikepdf, reportlab, cairo, img2pdf, poppler, mupdf) and from a small raw
writer below that produces the layouts those producers never write: other line
ends, several subsections, free entries, comments, incremental updates, padded
position numbers, hybrid files and odd catalog texts.

    make_corpus.py <output folder>      writes the files and lists them

SANDREL_CORPUS_RANDOM (default 40), SANDREL_CORPUS_MUTANTS (default 32) and
SANDREL_CORPUS_SEED (default 2026) set the number of randomly composed files,
of damaged copies, and their seed.

Each file carries an expectation for the editor:
  edit            the edit must succeed and keep the file valid
  edit-or-refuse  the editor may refuse the file (it lies outside what the
                  editor can edit as text), but must then leave it untouched
A missing producer skips its files with a note; it never fails the build.
"""

import dataclasses
import os
import re
import shutil
import subprocess
import sys
import zlib
from pathlib import Path


@dataclasses.dataclass
class Made:
    name: str
    path: Path
    producer: str
    expect: str = "edit"
    note: str = ""


class Corpus:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.made = []
        self.skipped = []

    def path(self, name):
        return self.folder / (name + ".pdf")

    def add(self, name, producer, expect="edit", note=""):
        path = self.path(name)
        if path.exists() and path.stat().st_size > 0:
            self.made.append(Made(name, path, producer, expect, note))
        else:
            self.skipped.append((name, "producer wrote no file"))

    def skip(self, name, reason):
        self.skipped.append((name, reason))


def run(*args, **kw):
    return subprocess.run([str(a) for a in args], check=True, capture_output=True, timeout=60, **kw)


def have(tool):
    return shutil.which(tool) is not None


def have_module(name):
    try:
        __import__(name)
        return True
    except ImportError:
        return False


# ---------------------------------------------------------------- raw writer

class RawPdf:
    """A minimal PDF writer with control over every byte of the layout."""

    def __init__(self, eol=b"\n", version=b"1.4"):
        self.eol = eol
        self.version = version
        self.objects = {}  # number -> (generation, body bytes)

    def put(self, number, body, generation=0):
        self.objects[number] = (generation, body if isinstance(body, bytes) else body.encode("latin-1"))

    def write(self, root, extra_trailer=b"", subsections=None, free=(), comments=False,
              header_same_line=False, entry_eol=None, pad_startxref=0, order=None, header_end=None,
              tail=b"", trailer_sep=None, eof_end=None):
        eol = self.eol
        out = bytearray(b"%PDF-" + self.version + eol + b"%\xe2\xe3\xcf\xd3" + eol)
        if comments:
            out += b"% written by the corpus raw writer" + eol
        offsets = {}
        for number in order or sorted(self.objects):
            generation, body = self.objects[number]
            offsets[number] = len(out)
            header = b"%d %d obj" % (number, generation)
            out += header + (b" " if header_same_line else eol) + body + eol + b"endobj" + eol
            if comments:
                out += b"%% end of object %d" % number + eol
        size = max([max(self.objects) + 1] + [first + count for first, count in subsections or []])
        xref_at = len(out)
        out += xref_table(offsets, self.objects, size, subsections, free, eol, entry_eol, header_end)
        out += b"trailer" + (eol if trailer_sep is None else trailer_sep)
        out += b"<</Size %d/Root %d %d R" % (size, root, self.objects[root][0]) + extra_trailer + b">>" + eol
        out += b"startxref" + eol + (b"%0*d" % (pad_startxref, xref_at) if pad_startxref else b"%d" % xref_at)
        out += eol + b"%%EOF" + (eol if eof_end is None else eof_end) + tail
        return bytes(out)


def xref_table(offsets, objects, size, subsections, free, eol, entry_eol, header_end=None):
    """A classic section; subsections is a list of (first, count) or None for one."""
    entry_end = entry_eol or (b"\r\n" if eol == b"\r\n" else b" " + eol)
    header_end = header_end or eol
    free = set(free)
    listed = [n for first, count in subsections or [(0, size)] for n in range(first, first + count)]
    free_numbers = sorted(n for n in listed if n == 0 or n in free or n not in offsets)
    next_free = {n: free_numbers[(i + 1) % len(free_numbers)] for i, n in enumerate(free_numbers)}

    def entry(n):
        if n in offsets and n not in free:
            return b"%010d %05d n" % (offsets[n], objects[n][0]) + entry_end
        return b"%010d %05d f" % (next_free[n], 0 if n == 0 else 1) + entry_end

    out = bytearray(b"xref" + eol)
    for first, count in subsections or [(0, size)]:
        out += b"%d %d" % (first, count) + header_end
        for n in range(first, first + count):
            out += entry(n)
    return bytes(out)


def last_startxref(data):
    return int(re.findall(rb"startxref\s+(\d+)", data[-1024:])[-1])


def append_update(data, objects, root, size, eol=b"\n", extra_trailer=b"", deleted=()):
    """Appends an incremental update that writes the given objects again and
    marks the deleted ones free."""
    out = bytearray(data)
    if not out.endswith((b"\n", b"\r")):
        out += eol
    offsets = {}
    for number, body in sorted(objects.items()):
        offsets[number] = len(out)
        out += b"%d 0 obj" % number + eol + body + eol + b"endobj" + eol
    xref_at = len(out)
    out += b"xref" + eol
    entry_end = b" " + eol if eol != b"\r\n" else eol
    for number in sorted(offsets):
        out += b"%d 1" % number + eol + b"%010d 00000 n" % offsets[number] + entry_end
    for number in deleted:
        out += b"%d 1" % number + eol + b"0000000000 00001 f" + entry_end
    out += b"trailer" + eol
    out += b"<</Size %d/Root %d 0 R/Prev %d" % (size, root, last_startxref(data)) + extra_trailer + b">>" + eol
    out += b"startxref" + eol + b"%d" % xref_at + eol + b"%%EOF" + eol
    return bytes(out)


PAGE_CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello >> /Pages) Tj ET"


def simple_objects(pdf, catalog, pages=1, vp=None):
    """Catalog 1, pages 2, font 3, page/content pairs from 4; vp: body of object 20."""
    pdf.put(1, catalog)
    kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(pages))
    pdf.put(2, "<</Type/Pages/Kids[%s]/Count %d>>" % (kids, pages))
    pdf.put(3, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
    for i in range(pages):
        pdf.put(4 + 2 * i, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
                           "/Resources<</Font<</F1 3 0 R>>>>/Contents %d 0 R>>" % (5 + 2 * i))
        content = PAGE_CONTENT
        stream_eol = b"\r\n" if pdf.eol == b"\r" else pdf.eol
        pdf.put(5 + 2 * i, b"<</Length %d>>" % len(content) + pdf.eol + b"stream" + stream_eol + content
                + pdf.eol + b"endstream")
    if vp is not None:
        pdf.put(20, vp)


def raw_cases(c):
    cat = "<</Type/Catalog/Pages 2 0 R>>"

    def written(name, pdf, expect="edit", note="", **write):
        c.path(name).write_bytes(pdf.write(1, **write))
        c.add(name, "raw", expect, note)

    def simple(name, catalog=cat, eol=b"\n", vp=None, pages=1, **write):
        pdf = RawPdf(eol=eol)
        simple_objects(pdf, catalog, pages=pages, vp=vp)
        written(name, pdf, **write)

    simple("raw-lf")
    simple("raw-crlf", eol=b"\r\n")
    simple("raw-cr", eol=b"\r")
    simple("raw-entries-cr-lf", entry_eol=b"\r\n")
    simple("raw-comments", comments=True)
    simple("raw-multiline-catalog", "<<\n  /Type /Catalog\n  /Pages 2 0 R\n  /PageMode /UseThumbs\n>>")
    simple("raw-subsections", pages=3, subsections=[(0, 1), (1, 4), (5, 5)])
    simple("raw-free-entries", pages=2, subsections=[(0, 12)])
    simple("raw-gap-subsections", pages=2, vp="<</Direction/L2R>>",
           catalog="<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>",
           subsections=[(0, 8), (20, 1)])
    simple("raw-padded-startxref", pad_startxref=10)
    simple("raw-existing-values", "<</Type/Catalog/PageMode /UseThumbs/Pages 2 0 R/PageLayout/OneColumn"
                                  "/ViewerPreferences<</Direction/L2R/HideToolbar true>>>>")
    simple("raw-values-before-pages", "<</PageLayout/TwoColumnRight/PageMode/UseOutlines/Type/Catalog/Pages 2 0 R>>")
    simple("raw-values-with-blanks", "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone /PageLayout /SinglePage >>")
    pdf = RawPdf()
    simple_objects(pdf, "<</Type/Catalog/Pages 2 0 R/PageMode 21 0 R/PageLayout 22 0 R"
                        "/ViewerPreferences<</Direction 23 0 R>>>>")
    pdf.put(21, "/UseThumbs")
    pdf.put(22, "/TwoPageLeft")
    pdf.put(23, "/R2L")
    written("raw-indirect-values", pdf, note="the three values as references")
    simple("raw-vp-object-after", "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>",
           vp="<</Direction/R2L/FitWindow true>>")
    pdf = RawPdf()
    simple_objects(pdf, "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>", vp="<</CenterWindow true>>")
    written("raw-vp-object-before", pdf, order=[20, 2, 3, 4, 5, 1])
    simple("raw-vp-empty", "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<<>>>>")
    simple("raw-nested", "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/DR<</Font<</F1 3 0 R>>>>>>"
                         "/PageLabels<</Nums[0<</S/r>>1<</S/D/St 5>>]>>/OpenAction[4 0 R/XYZ null null 0]>>")
    simple("raw-name-escapes", "<</Type/Catalog/Pages 2 0 R/Sandrel#20Note/Value#23One/PageMode/Use#4Futlines>>",
           note="a #-escaped /PageMode value")
    simple("raw-string-brackets", "<</Type/Catalog/Lang(en>>)/Pages 2 0 R/Sandrel(/PageMode /Pages <<)>>",
           note="strings holding >> and key names in the catalog")
    simple("raw-hex-string", "<</Type/Catalog/Pages 2 0 R/Sandrel<414243>>>")
    pdf = RawPdf()
    simple_objects(pdf, cat)
    pdf.put(1, cat, generation=3)
    written("raw-catalog-gen3", pdf)
    simple("raw-dict-on-header-line", header_same_line=True,
           note="the dictionary on the object's header line")
    simple("raw-free-high", subsections=[(0, 8), (1000, 1)], note="a free entry naming object 1000")
    simple("raw-subsection-header-blank", header_end=b" \n")
    simple("raw-string-keys", "<</Type/Catalog/Lang(/PageMode/UseNone)/Pages 2 0 R/Sandrel(/ViewerPreferences 9 0 R)>>",
           note="key names inside catalog strings")
    simple("raw-tab-separators", "<</Type/Catalog/Pages 2 0 R/PageMode\t/UseThumbs/PageLayout\x0c/OneColumn"
                                 "/ViewerPreferences\t<</Direction\t/L2R>>>>", note="TAB and FF as separators")
    simple("raw-comment-in-catalog", "<</Type/Catalog/Pages 2 0 R/PageMode % the mode\n/UseThumbs>>",
           note="a comment between key and value")
    simple("raw-odd-name-chars", "<</Type/Catalog/Pages 2 0 R/PageMode/Use.Odd-Mode_1/PageLayout/Two-Page.Layout>>",
           note="names with characters other than letters and digits")
    simple("raw-nested-keys", "<</Type/Catalog/Sandrel<</PageMode/UseNone/Pages 9/ViewerPreferences 5>>/Pages 2 0 R>>",
           note="the keys inside a nested dictionary before the real ones")
    simple("raw-vp-nested", "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</PrintPageRange[1 1]/Enforce[/PrintScaling]"
                            "/PrintScaling/None/Sandrel<</Direction/R2L>>/Direction/L2R>>>>")
    simple("raw-comment-before-dict", "% the catalog\n<</Type/Catalog/Pages 2 0 R>>",
           note="a comment line between header and dictionary")
    simple("raw-big-catalog", "<</Type/Catalog/Pages 2 0 R/Sandrel[%s]>>" % " ".join(["(filler)"] * 600),
           note="a catalog dictionary of 5 400 bytes")
    simple("raw-trailing-newlines", tail=b"\n" * 40, note="blank lines after %%EOF")
    simple("raw-info-id", extra_trailer=b"/Info 3 0 R/ID[<0123456789ABCDEF0123456789ABCDEF><00112233445566778899AABBCCDDEEFF>]")
    # a large content stream so that the catalog at the start moves
    # position numbers across a digit boundary (9999 -> 10000)
    for name, pad in (("raw-digit-growth", 0), ("raw-digit-growth-padded", 10)):
        pdf = RawPdf()
        simple_objects(pdf, cat)
        base = pdf.write(1)
        filler = 9990 - len(base) - len(b"<</Length >>\nstream\n\nendstream") - 20
        while True:
            body = b"<</Length %d>>\nstream\n" % filler + b"%" * filler + b"\nendstream"
            pdf.put(5, body)
            data = pdf.write(1, pad_startxref=pad)
            sx = last_startxref(data)
            if sx >= 9990:
                break
            filler += 9990 - sx
        c.path(name).write_bytes(data)
        c.add(name, "raw", note="startxref %d" % sx)
    # incremental updates: the live catalog is the newest copy
    pdf = RawPdf()
    simple_objects(pdf, "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>")
    base = pdf.write(1)
    c.path("raw-update-catalog").write_bytes(
        append_update(base, {1: b"<</Type/Catalog/Pages 2 0 R/PageLayout/OneColumn/Lang(en)>>"}, 1, 6))
    c.add("raw-update-catalog", "raw", note="the catalog written again by an update")
    c.path("raw-update-page").write_bytes(
        append_update(base, {5: b"<</Length 5>>\nstream\nq Q  \nendstream"}, 1, 6))
    c.add("raw-update-page", "raw", note="an update that leaves the catalog in the first section")
    twice = append_update(append_update(base, {1: b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>",
                                               20: b"<</Direction/L2R>>"}, 1, 21),
                          {20: b"<</Direction/R2L/HideMenubar true>>"}, 1, 21, eol=b"\r\n")
    c.path("raw-update-twice-vp").write_bytes(twice)
    c.add("raw-update-twice-vp", "raw", note="two updates, the viewer preferences object written again")
    padded = append_update(base, {1: b"<</Type/Catalog/Pages 2 0 R/PageMode/UseNone>>"}, 1, 6)
    prev = last_startxref(base)
    padded = padded.replace(b"/Prev %d" % prev, b"/Prev %010d" % prev)
    padded = padded[:padded.rindex(b"startxref")] + b"startxref\n%010d\n%%%%EOF\n" % last_startxref(padded)
    c.path("raw-update-padded-prev").write_bytes(padded)
    c.add("raw-update-padded-prev", "raw", note="zero-padded /Prev and startxref in an update")
    with_vp = RawPdf()
    simple_objects(with_vp, "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>", vp="<</Direction/L2R>>")
    c.path("raw-update-deletes-vp").write_bytes(
        append_update(with_vp.write(1), {5: b"<</Length 3>>\nstream\nq Q\nendstream"}, 1, 21, deleted=(20,)))
    c.add("raw-update-deletes-vp", "raw", "edit-or-refuse",
          "an update frees the viewer preferences object: the reference now names null")
    c.path("raw-update-new-root").write_bytes(
        append_update(base, {9: b"<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines>>"}, 9, 10))
    c.add("raw-update-new-root", "raw", note="an update whose trailer names another catalog object")
    hybrid_case(c, "raw-hybrid", "<</Type/Catalog/Pages 2 0 R/Sandrel 30 0 R>>",
                b"<</Type/Sandrel/Note(in an object stream)>>", "hybrid: classic table with /XRefStm")
    hybrid_case(c, "raw-hybrid-stream-first", "<</Type/Catalog/Pages 2 0 R/Sandrel 30 0 R>>",
                b"<</Type/Sandrel/Note(in an object stream)>>", "hybrid with its stream before the objects",
                stream_first=True)
    hybrid_case(c, "raw-hybrid-vp-compressed", "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 30 0 R>>",
                b"<</Direction/L2R>>", "hybrid whose viewer preferences object lies in an object stream")
    broken_cases(c, base)


def broken_cases(c, base):
    """Damaged files: the editor may refuse them, but must never make them worse."""
    def damaged(name, data, note, expect="edit-or-refuse"):
        c.path(name).write_bytes(data)
        c.add(name, "raw damaged", expect, note)

    sx = last_startxref(base)
    tail = base.rindex(b"startxref")
    damaged("broken-startxref-off-by-one", base[:tail] + b"startxref\n%d\n%%%%EOF\n" % (sx - 1),
            "startxref names the line end before xref")
    damaged("broken-truncated", base[:-60], "the last 60 bytes cut off")
    damaged("broken-no-eof-marker", base[:base.rindex(b"%%EOF")], "no %%EOF line")
    shifted = re.sub(rb"(\d{10}) 00000 n", lambda m: b"%010d 00000 n" % (int(m.group(1)) + 3), base)
    damaged("broken-offsets-plus-3", shifted, "every entry 3 bytes too far")
    short = re.sub(rb"(\d{10} \d{5} [nf]) \n", rb"\1\n", base)
    short = short[:short.rindex(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % short.index(b"xref\n0 ")
    damaged("broken-19-byte-entries", short, "entries of 19 bytes, which readers accept", expect="edit")
    loop = base.replace(b"trailer\n<<", b"trailer\n<</Prev %d" % sx)
    damaged("broken-prev-loop", loop, "/Prev names its own section", expect="refuse")
    damaged("broken-root-missing", base.replace(b"/Root 1 0 R", b"/Root 40 0 R"), "/Root names no object",
            expect="refuse")
    early = re.sub(rb"(\d{10}) 00000 n", lambda m: b"%010d 00000 n" % (int(m.group(1)) - 1), base)
    damaged("raw-offsets-at-line-end", early, "every entry names the line end before its object")


def hybrid_case(c, name, catalog, member_text, note, stream_first=False):
    """A hybrid file: a classic table for the plain objects and, through
    /XRefStm, a cross-reference stream for an object stream's member 30.
    The stream stands after the objects, or (stream_first, unfiltered so
    that its length is known in advance) before them."""
    eol = b"\n"
    pdf = RawPdf()
    simple_objects(pdf, catalog)
    objstm_number, member, xrefstm_number = 31, 30, 32
    head = b"%d 0 " % member
    pdf.put(objstm_number, b"<</Type/ObjStm/N 1/First %d/Length %d>>" % (len(head), len(head + member_text))
            + eol + b"stream" + eol + head + member_text + eol + b"endstream")
    size = xrefstm_number + 1

    def stream_object(offsets, xrefstm_at):
        rows = []
        for n in range(size):
            if n == member:
                rows.append(bytes([2]) + objstm_number.to_bytes(4, "big") + (0).to_bytes(2, "big"))
            elif n == xrefstm_number:
                rows.append(bytes([1]) + xrefstm_at.to_bytes(4, "big") + (0).to_bytes(2, "big"))
            elif n in offsets:
                rows.append(bytes([1]) + offsets[n].to_bytes(4, "big") + (0).to_bytes(2, "big"))
            else:
                rows.append(bytes([0]) + (0).to_bytes(4, "big") + (0 if n else 65535).to_bytes(2, "big"))
        body = b"".join(rows) if stream_first else zlib.compress(b"".join(rows))
        flate = b"" if stream_first else b"/Filter/FlateDecode"
        return (b"%d 0 obj\n<</Type/XRef/Size %d/W[1 4 2]/Root 1 0 R%s/Length %d>>\nstream\n"
                % (xrefstm_number, size, flate, len(body)) + body + b"\nendstream\nendobj\n")

    data = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    xrefstm_at = len(data)
    start = len(data) + (len(stream_object({}, 0)) if stream_first else 0)
    offsets, body = {}, bytearray()
    for number in sorted(pdf.objects):
        offsets[number] = start + len(body)
        body += b"%d 0 obj\n" % number + pdf.objects[number][1] + b"\nendobj\n"
    if stream_first:
        data += stream_object(offsets, xrefstm_at) + body
    else:
        data += body
        xrefstm_at = len(data)
        data += stream_object(offsets, xrefstm_at)
    table = xref_table(offsets, pdf.objects, size, None, (member, objstm_number, xrefstm_number), eol, None)
    xref_at = len(data)
    data += table + b"trailer\n<</Size %d/Root 1 0 R/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n" % (
        size, xrefstm_at, xref_at)
    c.path(name).write_bytes(bytes(data))
    c.add(name, "raw", note=note)


# ------------------------------------------- cross-reference streams (raw)

def png_rows(raw, columns, predictor, rng):
    """PNG-predicted rows: each row gets its filter byte (15: chosen per row)."""
    out, previous = bytearray(), bytes(columns)
    for at in range(0, len(raw), columns):
        row = raw[at:at + columns]
        kind = rng.randint(0, 4) if predictor == 15 else predictor - 10
        encoded = bytearray()
        for i, value in enumerate(row):
            left = row[i - 1] if i else 0
            up = previous[i]
            corner = previous[i - 1] if i else 0
            if kind == 0:
                guess = 0
            elif kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            encoded.append((value - guess) & 0xFF)
        out += bytes([kind]) + encoded
        previous = row
    return bytes(out)


def tiff_rows(raw, columns):
    out = bytearray()
    for at in range(0, len(raw), columns):
        row = raw[at:at + columns]
        out += bytes((row[i] - (row[i - 1] if i else 0)) & 0xFF for i in range(len(row)))
    return bytes(out)


def xref_stream_section(start, entries, number, root, widths=(1, 4, 2), flate=True, predictor=None,
                        length_ref=None, prev=None, rng=None):
    """The cross-reference stream object `number` written at `start`; entries
    maps object numbers to (type, field 2, field 3). Lists itself; with
    length_ref its /Length is a separate object written just before it."""
    import random
    rng = rng or random.Random(1)
    entries = dict(entries)
    length_object = b""
    if length_ref:
        length_object = b"%d 0 obj\n%%010d\nendobj\n" % length_ref
        entries[length_ref] = (1, start, 0)
    at = start + len(length_object % 0 if length_ref else b"")
    entries[number] = (1, at, 0)
    if not widths[0]:  # without a type field every entry is of type 1
        entries = {n: e for n, e in entries.items() if e[0] == 1}
    entries = {n: (e[0], e[1], min(e[2], (1 << 8 * widths[2]) - 1)) for n, e in entries.items()}
    numbers = sorted(entries)
    index, first = [], numbers[0]
    for a, b in zip(numbers, numbers[1:] + [None]):
        if b != a + 1:
            index += [first, a - first + 1]
            first = b
    raw = b"".join(b"".join(value.to_bytes(width, "big") for value, width in zip(entries[n], widths) if width)
                   for n in numbers)
    columns = sum(widths)
    params = b""
    if predictor and predictor >= 10:
        raw = png_rows(raw, columns, predictor, rng)
        params = b"/DecodeParms<</Predictor %d/Columns %d>>" % (predictor, columns)
    elif predictor == 2:
        raw = tiff_rows(raw, columns)
        params = b"/DecodeParms<</Predictor 2/Columns %d>>" % columns
    body = zlib.compress(raw) if flate else raw
    size = max(numbers) + 1
    head = b"<</Type/XRef/Size %d/W[%s]/Index[%s]/Root %d 0 R" % (
        size, b" ".join(b"%d" % w for w in widths), b" ".join(b"%d" % i for i in index), root)
    head += (b"/Filter/FlateDecode" if flate else b"") + params
    head += b"/Length %d 0 R" % length_ref if length_ref else b"/Length %d" % len(body)
    head += b"/Prev %d" % prev if prev is not None else b""
    text = (length_object % len(body) if length_ref else b"")
    text += b"%d 0 obj\n" % number + head + b">>\nstream\n" + body + b"\nendstream\nendobj\n"
    return text + b"startxref\n%d\n%%%%EOF\n" % at


def xref_stream_file(catalog, vp=None, filler=0, **section):
    pdf = RawPdf(version=b"1.5")
    simple_objects(pdf, catalog, vp=vp)
    if filler:
        pdf.put(6, b"<</Length %d>>\nstream\n" % filler + b"%" * filler + b"\nendstream")
    data = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    entries = {0: (0, 0, 65535)}
    for number in sorted(pdf.objects):
        entries[number] = (1, len(data), 0)
        data += b"%d 0 obj\n" % number + pdf.objects[number][1] + b"\nendobj\n"
    return bytes(data + xref_stream_section(len(data), entries, 40, 1, **section))


def xref_stream_cases(c):
    import random
    cat = b"<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>"
    variants = {
        "xrefstm-unfiltered": dict(flate=False),
        "xrefstm-flate": dict(),
        "xrefstm-w-1-2-1": dict(widths=(1, 2, 1)),
        "xrefstm-w-0-3-1": dict(widths=(0, 3, 1)),
        "xrefstm-w-1-8-2": dict(widths=(1, 8, 2)),
        "xrefstm-length-ref": dict(length_ref=39),  # qpdf accepts it only with a warning
        "xrefstm-tiff-2": dict(predictor=2),
    }
    for predictor in range(10, 16):
        variants["xrefstm-png-%d" % predictor] = dict(predictor=predictor, rng=random.Random(predictor))
    for name, section in variants.items():
        c.path(name).write_bytes(xref_stream_file(cat, **section))
        c.add(name, "raw xref stream", note=name[8:])
    # the stream itself 3 bytes below 65536: any growth needs a wider /W field
    filler = 65000
    while True:
        data = xref_stream_file(cat, widths=(1, 2, 1), predictor=12, filler=filler)
        gap = 65533 - last_startxref(data)
        if not gap:
            break
        filler += gap
    c.path("xrefstm-w-must-widen").write_bytes(data)
    c.add("xrefstm-w-must-widen", "raw xref stream", note="/W [1 2 1] with the stream at 65533")
    vp = xref_stream_file(b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 20 0 R>>", vp=b"<</Direction/L2R>>",
                          predictor=12)
    c.path("xrefstm-vp-object").write_bytes(vp)
    c.add("xrefstm-vp-object", "raw xref stream", note="separate viewer preferences object")
    # an update written as a second cross-reference stream, and one on a classic file
    base = xref_stream_file(cat, predictor=12)
    catalog = b"<</Type/Catalog/Pages 2 0 R/PageLayout/OneColumn>>"
    at = len(base)
    update = base + b"1 0 obj\n" + catalog + b"\nendobj\n"
    update += xref_stream_section(len(update), {1: (1, at, 0)}, 41, 1, predictor=12, prev=last_startxref(base))
    c.path("xrefstm-update").write_bytes(update)
    c.add("xrefstm-update", "raw xref stream", note="an update as a second cross-reference stream")
    pdf = RawPdf()
    simple_objects(pdf, cat)
    classic = pdf.write(1)
    at = len(classic)
    mixed = classic + b"1 0 obj\n" + catalog + b"\nendobj\n"
    mixed += xref_stream_section(len(mixed), {1: (1, at, 0)}, 41, 1, prev=last_startxref(classic))
    c.path("xrefstm-update-on-classic").write_bytes(mixed)
    c.add("xrefstm-update-on-classic", "raw xref stream", note="a cross-reference stream update on a classic file")
    xref_stream_damaged_cases(c, base, classic)
    # a page written again by a stream update, over a classic section with a
    # blank line before "trailer" (as MuPDF writes it)
    for name, blank in (("xrefstm-page-update-on-classic", b""), ("xrefstm-page-update-on-blank-trailer", b"\n")):
        at = classic.rindex(b"trailer")
        base = classic[:at] + blank + classic[at:]
        base = base[:base.rindex(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % last_startxref(classic)
        at = len(base)
        update = base + b"5 0 obj\n<</Length 3>>\nstream\nq Q\nendstream\nendobj\n"
        update += xref_stream_section(len(update), {5: (1, at, 0)}, 41, 1, flate=False, prev=last_startxref(base))
        c.path(name).write_bytes(update)
        c.add(name, "raw xref stream", note="a stream update that leaves the catalog in the classic section")


def xref_stream_damaged_cases(c, base, classic):
    """Stream files that cannot be read whole: a startxref a byte before the
    stream, and a stream update whose older classic section is damaged."""
    def damaged(name, data, note):
        c.path(name).write_bytes(data)
        c.add(name, "raw xref stream damaged", "edit-or-refuse", note)

    tail = base.rindex(b"startxref")
    damaged("broken-xrefstm-startxref-early", base[:tail] + b"startxref\n%d\n%%%%EOF\n" % (last_startxref(base) - 1),
            "startxref names the line end before the stream")
    trailer = classic.rindex(b"trailer")
    bad = classic[:trailer] + classic[trailer:].replace(b">>", b"", 1)
    at = len(bad)
    update = bad + b"3 0 obj\n<</Type/Font/Subtype/Type1/BaseFont/Courier>>\nendobj\n"
    update += xref_stream_section(len(update), {3: (1, at, 0)}, 41, 1, prev=last_startxref(classic))
    damaged("broken-xrefstm-update-on-bad-classic", update,
            "a stream update whose older classic trailer does not close")


# ------------------------------------------------------------ Ghostscript

POSTSCRIPT = """%!PS-Adobe-3.0
[ /Title (Sandrel corpus) /Author (Corpus) /DOCINFO pdfmark
{marks}
/Helvetica findfont 24 scalefont setfont
1 1 {pages} {{ /n exch def 72 700 moveto (Page ) show n 10 string cvs show
  72 650 moveto (Text with >> and /Pages) show showpage }} for
"""

GS_MARKS = {
    "plain": "",
    "outlines": "[ /PageMode /UseOutlines /DOCVIEW pdfmark\n"
                "[ /Title (Chapter one) /Page 1 /OUT pdfmark\n[ /Title (Chapter two) /Page 2 /OUT pdfmark",
    "labels": "[ {Catalog} << /PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >> >> /PUT pdfmark",
    "viewerprefs": "[ {Catalog} << /ViewerPreferences << /Direction /R2L /HideToolbar true >> "
                   "/PageLayout /TwoColumnLeft >> /PUT pdfmark",
}


def ghostscript_cases(c):
    if not have("gs"):
        c.skip("gs-*", "ghostscript not installed")
        return
    for marks, text in GS_MARKS.items():
        ps = c.folder / ("gs-%s.ps" % marks)
        ps.write_text(POSTSCRIPT.format(marks=text, pages=3))
        for level in ("1.2", "1.3", "1.4", "1.5", "1.6", "1.7"):
            if marks != "plain" and level not in ("1.4", "1.7"):
                continue
            name = "gs-%s-%s" % (marks, level)
            run("gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                "-dCompatibilityLevel=" + level, "-sOutputFile=" + str(c.path(name)), ps)
            c.add(name, "ghostscript " + level)
    if have("ps2pdf"):
        run("ps2pdf", c.folder / "gs-outlines.ps", c.path("gs-ps2pdf"))
        c.add("gs-ps2pdf", "ps2pdf")


# ------------------------------------------------------------------ pikepdf

def pikepdf_base(path, vp_indirect=False, existing=True, odd_strings=False):
    import pikepdf
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    for i in range(3):
        page = pdf.add_blank_page(page_size=(612, 792))
        page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        page.Contents = pdf.make_stream(b"BT /F1 24 Tf 72 700 Td (Page %d >> /Pages) Tj ET" % (i + 1))
    with pdf.open_outline() as outline:
        for i in range(3):
            outline.root.append(pikepdf.OutlineItem("Chapter %d" % (i + 1), i))
    pdf.Root.PageLabels = pikepdf.Dictionary(Nums=pikepdf.Array([0, pikepdf.Dictionary(S=pikepdf.Name.r),
                                                                 1, pikepdf.Dictionary(S=pikepdf.Name.D)]))
    if existing:
        pdf.Root.PageMode = pikepdf.Name.UseThumbs
        pdf.Root.PageLayout = pikepdf.Name.TwoPageRight
    vp = pikepdf.Dictionary(Direction=pikepdf.Name.L2R, DisplayDocTitle=True)
    pdf.Root.ViewerPreferences = pdf.make_indirect(vp) if vp_indirect else vp
    pdf.Root.Lang = pikepdf.String("en-US >> /Pages" if odd_strings else "en-US")
    pdf.Root[pikepdf.Name("/Sandrel Key(1)")] = pikepdf.Name("/Odd Value")
    pdf.docinfo["/Title"] = "Sandrel corpus >> (test)"
    pdf.save(path, static_id=True)
    return path


def pikepdf_cases(c):
    if not have_module("pikepdf"):
        c.skip("pikepdf-*", "python3-pikepdf not installed")
        return
    import pikepdf
    base = pikepdf_base(c.path("pikepdf-base"))
    c.add("pikepdf-base", "pikepdf")
    pikepdf_base(c.path("pikepdf-vp-indirect"), vp_indirect=True)
    c.add("pikepdf-vp-indirect", "pikepdf", note="viewer preferences as a separate object")
    pikepdf_base(c.path("pikepdf-no-values"), existing=False)
    c.add("pikepdf-no-values", "pikepdf")
    pikepdf_base(c.path("pikepdf-odd-strings"), odd_strings=True)
    c.add("pikepdf-odd-strings", "pikepdf", note="a catalog string holding >> and /Pages")
    variants = {
        "pikepdf-qdf": dict(qdf=True),
        "pikepdf-uncompressed": dict(compress_streams=False),
        "pikepdf-linearized": dict(linearize=True),
        "pikepdf-objstm": dict(object_stream_mode=pikepdf.ObjectStreamMode.generate),
        "pikepdf-normalized": dict(normalize_content=True, compress_streams=False),
        "pikepdf-aes256": dict(encryption=pikepdf.Encryption(owner="owner", user="", R=6),
                               object_stream_mode=pikepdf.ObjectStreamMode.disable),
    }
    for name, options in variants.items():
        with pikepdf.open(base) as pdf:
            pdf.save(c.path(name), **options)
        c.add(name, "pikepdf " + ",".join(options))
    with pikepdf.open(c.path("pikepdf-vp-indirect")) as pdf:
        pdf.save(c.path("pikepdf-vp-indirect-objstm"), object_stream_mode=pikepdf.ObjectStreamMode.generate)
    c.add("pikepdf-vp-indirect-objstm", "pikepdf generate")


# --------------------------------------------------------------------- qpdf

QPDF_VARIANTS = {
    "qpdf-qdf": ["--qdf"],
    "qpdf-linearize": ["--linearize"],
    "qpdf-objstm-generate": ["--object-streams=generate"],
    "qpdf-objstm-disable": ["--object-streams=disable"],
    "qpdf-normalize": ["--qdf", "--normalize-content=y"],
    "qpdf-newline-endstream": ["--newline-before-endstream", "--object-streams=disable"],
    "qpdf-uncompressed": ["--stream-data=uncompress", "--object-streams=disable"],
    "qpdf-rc4-40": ["--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"],
    "qpdf-rc4-128": ["--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n",
                     "--", "--object-streams=disable"],
    "qpdf-aes128": ["--encrypt", "", "owner", "128", "--use-aes=y", "--", "--object-streams=disable"],
    "qpdf-aes256": ["--encrypt", "", "owner", "256", "--", "--object-streams=disable"],
    "qpdf-aes256-objstm": ["--encrypt", "", "owner", "256", "--", "--object-streams=generate"],
    "qpdf-linearize-objstm": ["--linearize", "--object-streams=generate"],
    "qpdf-version-1.3": ["--force-version=1.3", "--object-streams=disable"],
}


def qpdf_cases(c, sources):
    if not have("qpdf"):
        c.skip("qpdf-*", "qpdf not installed")
        return
    for source_name, source in sources:
        for name, args in QPDF_VARIANTS.items():
            out_name = "%s-from-%s" % (name, source_name)
            ids = ["--static-id"] if "--encrypt" in args else ["--deterministic-id"]
            try:
                run("qpdf", *ids, *args, source, c.path(out_name))
            except subprocess.CalledProcessError as error:
                if error.returncode != 3:  # 3: written, with warnings
                    c.skip(out_name, error.stderr.decode(errors="replace").strip())
                    continue
            c.add(out_name, "qpdf " + " ".join(a for a in args if a))
    if sources:
        decrypted = "qpdf-decrypt"
        run("qpdf", "--decrypt", c.path("qpdf-aes128-from-" + sources[0][0]), c.path(decrypted))
        c.add(decrypted, "qpdf --decrypt")


# ------------------------------------------------------------ other makers

def reportlab_cases(c):
    if not have_module("reportlab"):
        c.skip("reportlab-*", "python3-reportlab not installed")
        return
    from reportlab.pdfgen import canvas
    for name, invariant, compress in (("reportlab", 1, 1), ("reportlab-uncompressed", 1, 0)):
        pdf = canvas.Canvas(str(c.path(name)), invariant=invariant, pageCompression=compress)
        for i in range(3):
            pdf.setFont("Helvetica", 24)
            pdf.drawString(72, 700, "Page %d >> /Pages" % (i + 1))
            pdf.bookmarkPage("p%d" % i)
            pdf.addOutlineEntry("Chapter %d" % (i + 1), "p%d" % i, level=0)
            pdf.showPage()
        pdf.showOutline()
        pdf.setViewerPreference("Direction", "R2L")
        pdf.save()
        c.add(name, "reportlab")


def cairo_cases(c):
    if not have_module("cairo"):
        c.skip("cairo-*", "python3-cairo not installed")
        return
    import cairo
    for name, version in (("cairo-1.5", cairo.PDFVersion.VERSION_1_5), ("cairo-1.4", cairo.PDFVersion.VERSION_1_4)):
        surface = cairo.PDFSurface(str(c.path(name)), 612, 792)
        surface.restrict_to_version(version)
        surface.set_metadata(cairo.PDFMetadata.TITLE, "Sandrel corpus >> /Pages")
        ctx = cairo.Context(surface)
        for i in range(3):
            surface.set_page_label("p-%d" % (i + 1))
            ctx.select_font_face("sans")
            ctx.set_font_size(24)
            ctx.move_to(72, 92)
            ctx.show_text("Page %d" % (i + 1))
            surface.add_outline(cairo.PDF_OUTLINE_ROOT, "Chapter %d" % (i + 1), "page=%d" % (i + 1), 0)
            ctx.show_page()
        surface.finish()
        c.add(name, "cairo")


def img2pdf_cases(c):
    if not have_module("img2pdf") or not have_module("PIL"):
        c.skip("img2pdf-*", "img2pdf or python3-pil not installed")
        return
    import img2pdf
    from PIL import Image
    png = c.folder / "img2pdf.png"
    Image.new("RGB", (40, 30), (200, 30, 60)).save(png)
    for engine in ("internal", "pikepdf"):
        name = "img2pdf-" + engine
        try:
            data = img2pdf.convert(str(png), engine=getattr(img2pdf.Engine, engine))
        except (AttributeError, TypeError):
            c.skip(name, "img2pdf has no engine " + engine)
            continue
        c.path(name).write_bytes(data)
        c.add(name, "img2pdf " + engine)


def poppler_cases(c, a, b):
    if not have("pdfunite") or not have("pdfseparate"):
        c.skip("poppler-*", "poppler-utils not installed")
        return
    run("pdfunite", a, b, c.path("poppler-unite"))
    c.add("poppler-unite", "pdfunite")
    run("pdfseparate", "-f", "2", "-l", "2", a, c.folder / "poppler-separate-%d.pdf")
    c.add("poppler-separate-2", "pdfseparate")


def mupdf_cases(c, source):
    if not have("mutool"):
        c.skip("mupdf-*", "mupdf-tools not installed")
        return
    page = c.folder / "mupdf-page.txt"
    page.write_text("%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\nBT /F1 24 Tf 72 700 Td (Hello >>) Tj ET\n")
    run("mutool", "create", "-o", c.path("mupdf-create"), page, page)
    c.add("mupdf-create", "mutool create")
    for name, args in (("mupdf-clean-g", ["-g"]), ("mupdf-clean-gggg", ["-gggg"]),
                       ("mupdf-clean-d", ["-d"]), ("mupdf-clean-a", ["-a"]), ("mupdf-clean-z", ["-gz"]),
                       ("mupdf-clean-l", ["-l"]), ("mupdf-clean-aes", ["-E", "aes-128", "-O", "owner"])):
        run("mutool", "clean", *args, source, c.path(name))
        c.add(name, "mutool clean " + " ".join(args))


def podofo_cases(c, source):
    if not have("podofotxt2pdf"):
        c.skip("podofo-*", "libpodofo-utils not installed")
        return
    text = c.folder / "podofo.txt"
    text.write_text("Hello >> /Pages\nSecond line\n")
    run("podofotxt2pdf", text, c.path("podofo-txt2pdf"))
    c.add("podofo-txt2pdf", "podofotxt2pdf")
    run("podofouncompress", source, c.path("podofo-uncompress"))
    c.add("podofo-uncompress", "podofouncompress")
    run("podofomerge", c.path("podofo-txt2pdf"), source, c.path("podofo-merge"))
    c.add("podofo-merge", "podofomerge")
    # its RC4 and AES-128 engines fail under OpenSSL 3; AES-256 works
    run("podofoencrypt", "--aesv3", "-o", "owner", source, c.path("podofo-aes256"))
    c.add("podofo-aes256", "podofoencrypt --aesv3")


def groff_cases(c):
    if not have("groff") or not have("gropdf"):
        c.skip("groff-*", "groff not installed")
        return
    source = c.folder / "groff.ms"
    source.write_text(".TL\nSandrel corpus\n.NH\nFirst\n.PP\nText with >> and /Pages.\n.bp\n.NH\nSecond\n.PP\nMore.\n")
    with open(c.path("groff-ms"), "wb") as out:
        subprocess.run(["groff", "-ms", "-Tpdf", str(source)], stdout=out, check=True, timeout=60)
    c.add("groff-ms", "groff -Tpdf (gropdf)")


def pypdf_cases(c, source):
    if not have_module("pypdf"):
        c.skip("pypdf-*", "python3-pypdf not installed")
        return
    import pypdf
    from pypdf.generic import BooleanObject, DictionaryObject, NameObject
    writer = pypdf.PdfWriter()
    for _ in range(3):
        writer.add_blank_page(width=612, height=792)
    for i in range(3):
        writer.add_outline_item("Chapter %d" % (i + 1), i)
    writer.page_mode = "/UseOutlines"
    writer.page_layout = "/TwoColumnLeft"
    writer._root_object[NameObject("/ViewerPreferences")] = DictionaryObject(
        {NameObject("/Direction"): NameObject("/R2L"), NameObject("/FitWindow"): BooleanObject(True)})
    with open(c.path("pypdf-new"), "wb") as out:
        writer.write(out)
    c.add("pypdf-new", "pypdf")
    reader = pypdf.PdfReader(str(source))
    writer = pypdf.PdfWriter()
    for page in reader.pages:
        writer.add_page(page)
    writer.encrypt("", "owner", use_128bit=True)
    with open(c.path("pypdf-rc4-128"), "wb") as out:
        writer.write(out)
    c.add("pypdf-rc4-128", "pypdf RC4-128")


def update_cases(c, sources):
    """Incremental updates that rewrite the catalog of real producers' files."""
    if not have_module("pikepdf"):
        return
    import pikepdf
    for source_name, source in sources:
        data = source.read_bytes()
        with pikepdf.open(source) as pdf:
            if pdf.is_encrypted:
                continue
            number = pdf.Root.objgen[0]
            text = pdf.Root.unparse(resolved=True)
            size = int(pdf.trailer.Size)
        text = re.sub(rb"/PageMode\s*/[A-Za-z]+", b"", text)[:-2] + b"/PageMode/UseOutlines/Sandrel(updated)>>"
        name = "update-of-" + source_name
        c.path(name).write_bytes(append_update(data, {number: text}, number, size))
        c.add(name, "incremental update on " + source_name,
              note="a classic section whose /Prev may name a cross-reference stream")
        # the same update written as a cross-reference stream, as a modern
        # producer saves incrementally
        name = "stream-update-of-" + source_name
        out = data if data.endswith((b"\n", b"\r")) else data + b"\n"
        at = len(out)
        out += b"%d 0 obj\n" % number + text + b"\nendobj\n"
        out += xref_stream_section(len(out), {number: (1, at, 0)}, size, number, predictor=12,
                                   prev=last_startxref(data))
        c.path(name).write_bytes(out)
        c.add(name, "cross-reference stream update on " + source_name)


def guarded(c, maker, *args):
    """A producer that fails skips the rest of its files instead of the corpus."""
    try:
        maker(c, *args)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as error:
        detail = getattr(error, "stderr", b"") or b""
        c.skip(maker.__name__, "%s %s" % (error, detail.decode(errors="replace").strip()))


# ------------------------------------------------------------- random files

SEPARATORS = [b"", b" ", b"\n", b"\r\n", b"\r", b"\t", b"  ", b" \n ", b"\x0c"]


def random_catalog(rng):
    """A catalog dictionary from a palette of real entries, in random order and
    with random separators; object 20 may serve as viewer preferences."""
    def sep(needed=False):
        choice = rng.choice(SEPARATORS)
        return choice or (b" " if needed else b"")

    def dictionary(entries):
        return b"<<" + b"".join(sep() + key + sep(value[:1] not in b"/<[(") + value for key, value in entries) \
            + sep() + b">>"

    entries = [(b"/Type", b"/Catalog"), (b"/Pages", b"2" + sep(True).strip(b"\t\x0c") + b" 0 R")]
    if rng.random() < 0.6:
        entries.append((b"/PageMode", rng.choice([b"/UseNone", b"/UseOutlines", b"/UseThumbs", b"/FullScreen",
                                                  b"/UseOC", b"/UseAttachments", b"21 0 R"])))
    if rng.random() < 0.6:
        entries.append((b"/PageLayout", rng.choice([b"/SinglePage", b"/OneColumn", b"/TwoColumnLeft",
                                                    b"/TwoPageRight", b"22 0 R"])))
    vp = rng.random()
    if vp < 0.3:
        entries.append((b"/ViewerPreferences", b"20 0 R"))
    elif vp < 0.7:
        prefs = [(b"/HideToolbar", b"true"), (b"/PrintPageRange", b"[1 1]"), (b"/Enforce", b"[/PrintScaling]"),
                 (b"/NonFullScreenPageMode", b"/UseOutlines")]
        prefs = rng.sample(prefs, rng.randint(0, 3))
        if rng.random() < 0.7:
            prefs.append((b"/Direction", rng.choice([b"/L2R", b"/R2L", b"23 0 R"])))
        rng.shuffle(prefs)
        entries.append((b"/ViewerPreferences", dictionary(prefs)))
    extras = [(b"/Lang", b"(en-US)"), (b"/PageLabels", b"<</Nums[0<</S/D>>]>>"), (b"/Outlines", b"24 0 R"),
              (b"/OpenAction", b"[4 0 R/Fit]"), (b"/MarkInfo", b"<</Marked true>>"),
              (b"/Names", b"<</Dests<</Names[(a)[4 0 R/Fit]]>>>>"), (b"/Sandrel", b"(a \\( paren \\) and \\\\)"),
              (b"/Version", b"/1.4")]
    entries += rng.sample(extras, rng.randint(0, len(extras)))
    rng.shuffle(entries)
    return dictionary(entries)


def random_cases(c, count, seed):
    import random
    rng = random.Random(seed)
    for k in range(count):
        eol = rng.choice([b"\n", b"\r\n", b"\r"])
        pdf = RawPdf(eol=eol, version=rng.choice([b"1.3", b"1.4", b"1.7"]))
        pages = rng.randint(1, 3)
        simple_objects(pdf, random_catalog(rng), pages=pages, vp=dictionary_of_viewer_preferences(rng))
        pdf.put(21, "/UseThumbs")
        pdf.put(22, "/TwoColumnRight")
        pdf.put(23, "/R2L")
        pdf.put(24, "<</Type/Outlines/Count 0>>")
        numbers = sorted(pdf.objects)
        order = numbers[:]
        rng.shuffle(order)
        listed = sorted(set(numbers) | set(rng.sample(range(10, 20), rng.randint(0, 4))) | {0})
        runs, first = [], listed[0]
        for a, b in zip(listed, listed[1:] + [None]):
            if b != a + 1 or rng.random() < 0.15:
                runs.append((first, a - first + 1))
                first = b
        data = pdf.write(1, subsections=runs, order=order, comments=rng.random() < 0.3,
                         pad_startxref=rng.choice([0, 0, 10]), trailer_sep=rng.choice([None, b"", b" ", b"\r\n"]),
                         eof_end=rng.choice([None, b"", b"\r\n", b" \n"]))
        for _ in range(rng.choice([0, 0, 1, 2])):
            update = {}
            if rng.random() < 0.7:
                update[1] = random_catalog(rng)
            if rng.random() < 0.5:
                update[20] = dictionary_of_viewer_preferences(rng)
            update.setdefault(5, b"<</Length 3>>" + eol + b"stream\r\nq Q" + eol + b"endstream")
            data = append_update(data, update, 1, 25, eol=rng.choice([b"\n", b"\r\n"]))
        name = "random-%02d" % k
        c.path(name).write_bytes(data)
        c.add(name, "random writer", note="seed %d" % seed)


def dictionary_of_viewer_preferences(rng):
    choice = rng.random()
    if choice < 0.3:
        return b"<<>>"
    if choice < 0.6:
        return b"<</Direction" + rng.choice([b"/L2R", b" /R2L", b"\n/L2R", b" 23 0 R"]) + b"/FitWindow true>>"
    return b"<< /CenterWindow false /Direction /R2L >>"


def mutation_cases(c, sources, count, seed):
    """Damaged copies of good files: one small damage each. The editor may
    refuse them; it must never make them worse."""
    import random
    rng = random.Random(seed)

    def entries(data):
        return list(re.finditer(rb"(\d{10}) (\d{5}) n", data))

    def nudge_entry(data):
        if not entries(data):
            return nudge_prev(data)
        m = rng.choice(entries(data))
        value = max(0, int(m.group(1)) + rng.choice([-40, -7, -1, 1, 2, 13]))
        return data[:m.start(1)] + b"%010d" % value + data[m.end(1):], "an entry moved"

    def nudge_prev(data):
        found = list(re.finditer(rb"/(?:Prev|XRefStm)\s+(\d+)", data))
        if not found:
            return nudge_startxref(data)
        m = rng.choice(found)
        value = int(m.group(1)) + rng.choice([-3, -1, 1, 4])
        return data[:m.start(1)] + b"%d" % value + data[m.end(1):], "/Prev or /XRefStm moved"

    def swap_entries(data):
        if len(entries(data)) < 2:
            return nudge_prev(data)
        a, b = rng.sample(entries(data), 2)
        out = bytearray(data)
        out[a.start(1):a.end(1)], out[b.start(1):b.end(1)] = b.group(1), a.group(1)
        return bytes(out), "two entries swapped"

    def nudge_startxref(data):
        at = data.rindex(b"startxref")
        m = re.compile(rb"\s*(\d+)").match(data, at + 9)
        value = int(m.group(1)) + rng.choice([-2, -1, 1, 5])
        return data[:m.start(1)] + b"%d" % value + data[m.end(1):], "startxref moved"

    def drop_byte(data):
        at = rng.randrange(20, data.rindex(b"xref"))
        return data[:at] + data[at + 1:], "a byte removed at %d" % at

    def add_byte(data):
        at = rng.randrange(20, data.rindex(b"xref"))
        return data[:at] + rng.choice([b" ", b"\n", b"x", b"<", b">", b"("]) + data[at:], "a byte added at %d" % at

    def truncate(data):
        at = rng.randrange(len(data) * 2 // 3, len(data) - 1)
        return data[:at], "cut at %d" % at

    def other_root(data):
        m = list(re.finditer(rb"/Root (\d+)", data))[-1]
        return data[:m.start(1)] + b"%d" % rng.choice([2, 3, 4, 7]) + data[m.end(1):], "/Root names another object"

    def break_catalog(data):
        m = re.search(rb"/Type\s*/Catalog", data)
        if not m:
            return data, "unchanged"
        at = m.start() + rng.randrange(0, 60)
        return data[:at] + rng.choice([b"<<", b">>", b"(", b"]", b"%"]) + data[at:], "catalog text damaged"

    damages = [nudge_entry, swap_entries, nudge_startxref, drop_byte, add_byte, truncate, other_root,
               break_catalog, nudge_prev]
    for k in range(count):
        source = rng.choice(sources)
        damage = damages[k % len(damages)]
        data, what = damage(source.read_bytes())
        name = "mutant-%02d" % k
        c.path(name).write_bytes(data)
        c.add(name, "damaged copy of " + source.stem, "edit-or-refuse", what)


def build(folder):
    c = Corpus(folder)
    for maker in (raw_cases, xref_stream_cases, ghostscript_cases, pikepdf_cases, reportlab_cases, cairo_cases, img2pdf_cases):
        guarded(c, maker)
    sources = [(m.name, m.path) for m in c.made if m.name in ("gs-outlines-1.7", "pikepdf-base", "cairo-1.5")]
    guarded(c, qpdf_cases, sources)
    by_name = {m.name: m.path for m in c.made}
    if "gs-outlines-1.7" in by_name and "pikepdf-base" in by_name:
        guarded(c, poppler_cases, by_name["gs-outlines-1.7"], by_name["pikepdf-base"])
    if "gs-viewerprefs-1.7" in by_name:
        guarded(c, mupdf_cases, by_name["gs-viewerprefs-1.7"])
    if "gs-outlines-1.4" in by_name:
        guarded(c, podofo_cases, by_name["gs-outlines-1.4"])
        guarded(c, pypdf_cases, by_name["gs-outlines-1.4"])
    guarded(c, groff_cases)
    guarded(c, random_cases, int(os.environ.get("SANDREL_CORPUS_RANDOM", "40")),
            int(os.environ.get("SANDREL_CORPUS_SEED", "2026")))
    guarded(c, mutation_cases, [m.path for m in c.made if m.name.startswith(("random-", "gs-", "cairo-", "xrefstm-",
                                                                               "raw-update", "reportlab", "qpdf-qdf"))],
            int(os.environ.get("SANDREL_CORPUS_MUTANTS", "32")), int(os.environ.get("SANDREL_CORPUS_SEED", "2026")))
    guarded(c, update_cases, [(m.name, m.path) for m in c.made
                     if m.name in ("gs-plain-1.4", "pikepdf-objstm", "qpdf-linearize-from-pikepdf-base",
                                   "mupdf-clean-g", "reportlab", "cairo-1.5", "qpdf-objstm-generate-from-cairo-1.5",
                                   "qpdf-linearize-objstm-from-pikepdf-base")])
    return c


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    c = build(sys.argv[1])
    for m in c.made:
        print("%-45s %-14s %s %s" % (m.name, m.expect, m.producer, m.note))
    for name, reason in c.skipped:
        print("skipped %s: %s" % (name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
