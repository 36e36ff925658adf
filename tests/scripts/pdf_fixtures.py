"""Varied PDF fixtures for the editor's oracle tests, written by hand (classic
tables in every shape the editor must handle) and by qpdf, pikepdf and
Ghostscript. Each maker writes one file; FIXTURES lists them by name."""

import datetime
import os
import re
import subprocess
import tempfile
import zlib

import pikepdf


class Classic:
    """Writes a classic PDF object by object, with cross-reference sections
    (one subsection per run of consecutive numbers) and updates."""

    def __init__(self, eol=b"\n", header=b"%PDF-1.4"):
        self.eol = eol
        self.data = bytearray(header + eol + b"%\xe2\xe3\xcf\xd3" + eol)
        self.offsets = {}
        self.free = {}
        # object number -> (object stream, index) for objects in object streams
        self.compressed = {}
        self.last_section = None

    def obj(self, number, body, same_line=False, header=None):
        """An object; header, when given, is written in place of "N 0 obj"."""
        self.offsets[number] = len(self.data)
        self.free.pop(number, None)
        self.compressed.pop(number, None)
        sep = b" " if same_line else self.eol
        self.data += (header or b"%d 0 obj" % number) + sep + body + self.eol + b"endobj" + self.eol
        return self

    def obj_stream(self, number, objects, flate=True, predictor=False, length_ref=False, extends=None):
        """An object stream holding objects, a list of (number, text)."""
        header, body = b"", b""
        for index, (n, text) in enumerate(objects):
            header += b"%d %d " % (n, len(body))
            body += text + b"\n"
            self.compressed[n] = (number, index)
            self.offsets.pop(n, None)
        data, params = header + body, b""
        if predictor:
            data, params = png_up(data, 8), b"/DecodeParms<</Predictor 12/Columns 8>>"
        data = zlib.compress(data) if flate else data
        length = b"%d 0 R" % (number + 1) if length_ref else b"%d" % len(data)
        self.offsets[number] = len(self.data)
        self.data += (b"%d 0 obj\n<</Type/ObjStm/N %d/First %d" % (number, len(objects), len(header))
                      + (b"/Filter/FlateDecode" if flate else b"") + params
                      + (b"/Extends %d 0 R" % extends if extends else b"")
                      + b"/Length " + length + b">>\nstream\n" + data + b"\nendstream\nendobj\n")
        if length_ref:
            self.obj(number + 1, b"%d" % len(data))
        return self

    def rows(self, numbers):
        """Cross-reference stream rows for the objects: the free list head,
        objects in object streams, the others in use where written."""
        return {n: (0, 0, 65535) if n == 0 else (2, *self.compressed[n]) if n in self.compressed else None
                for n in numbers}

    def raw(self, text):
        self.data += text
        return self

    def delete(self, number, generation=1):
        self.offsets.pop(number, None)
        self.free[number] = generation
        return self

    def entry(self, number, head_of_free=0):
        end = b"\r\n" if self.eol == b"\r\n" else b" " + self.eol
        if number == 0:
            return b"%010d 65535 f" % head_of_free + end
        if number in self.free:
            return b"%010d %05d f" % (0, self.free[number]) + end
        return b"%010d 00000 n" % self.offsets[number] + end

    def section(self, numbers, trailer):
        numbers = sorted(set(numbers))
        frees = sorted(n for n in numbers if n in self.free)
        at = len(self.data)
        self.data += b"xref" + self.eol
        i = 0
        while i < len(numbers):
            j = i
            while j + 1 < len(numbers) and numbers[j + 1] == numbers[j] + 1:
                j += 1
            self.data += b"%d %d" % (numbers[i], j - i + 1) + self.eol
            for n in numbers[i:j + 1]:
                self.data += self.entry(n, frees[0] if n == 0 and frees else 0)
            i = j + 1
        size = max(list(self.offsets) + list(self.free) + [0]) + 1
        prev = b"" if self.last_section is None else b"/Prev %d" % self.last_section
        self.data += b"trailer" + self.eol + b"<</Size %d " % size + trailer + prev + b">>" + self.eol
        self.last_section = at
        return self

    def xref_stream(self, rows, trailer, predictor=12, flate=True, length_ref=False, widths=(1, 2, 2)):
        """A cross-reference stream section: rows maps object numbers to
        (type, field2, field3), or to None for an in-use object written here;
        the stream lists itself too."""
        number = max(list(self.offsets) + list(rows) + [0]) + 1
        at = len(self.data)
        rows = dict(rows)
        rows[number] = None
        numbers = sorted(rows)
        index, i = [], 0
        while i < len(numbers):
            j = i
            while j + 1 < len(numbers) and numbers[j + 1] == numbers[j] + 1:
                j += 1
            index += [numbers[i], j - i + 1]
            i = j + 1
        offsets = {**self.offsets, number: at}
        raw = b""
        for n in numbers:
            kind, field2, field3 = rows[n] if rows[n] is not None else (1, offsets[n], 0)
            raw += b"".join(v.to_bytes(w, "big") for v, w in zip((kind, field2, field3), widths))
        columns = sum(widths)
        params = b""
        if predictor == 12:
            data, previous = b"", bytes(columns)
            for k in range(0, len(raw), columns):
                row = raw[k:k + columns]
                data += b"\x02" + bytes((a - b) & 255 for a, b in zip(row, previous))
                previous = row
            raw, params = data, b"/DecodeParms<</Predictor 12/Columns %d>>" % columns
        elif predictor == 2:
            data = b""
            for k in range(0, len(raw), columns):
                row = raw[k:k + columns]
                data += bytes([row[0]]) + bytes((row[c] - row[c - 1]) & 255 for c in range(1, len(row)))
            raw, params = data, b"/DecodeParms<</Predictor 2/Columns %d>>" % columns
        data = zlib.compress(raw) if flate else raw
        size = max(numbers) + 1
        prev = b"" if self.last_section is None else b"/Prev %d" % self.last_section
        length = b"/Length %d 0 R" % (number + 1) if length_ref else b"/Length %d" % len(data)
        self.offsets[number] = at
        index_text = b" ".join(b"%d" % v for v in index)
        self.data += (b"%d 0 obj\n<</Type/XRef/Size %d/W[%d %d %d]/Index[%s]" % (number, size, *widths, index_text)
                      + length + (b"/Filter/FlateDecode" if flate else b"")
                      + params + trailer + prev + b">>stream\n" + data + b"\nendstream\nendobj\n")
        if length_ref:
            self.obj(number + 1, b"%d" % len(data))
        self.last_section = at
        return self

    def revision(self):
        """Ends a revision as a writer of incremental updates does."""
        self.data += b"startxref" + self.eol + b"%d" % self.last_section + self.eol + b"%%EOF" + self.eol
        return self

    def finish(self):
        return bytes(self.data) + b"startxref" + self.eol + b"%d" % self.last_section + self.eol + b"%%EOF" + self.eol


def png_up(raw, columns):
    """PNG predictor rows, all tagged "up", the last filled with zeros."""
    raw += bytes(-len(raw) % columns)
    out, previous = b"", bytes(columns)
    for k in range(0, len(raw), columns):
        row = raw[k:k + columns]
        out += b"\x02" + bytes((a - b) & 255 for a, b in zip(row, previous))
        previous = row
    return out


PAGES = b"<</Type/Pages/Kids[3 0 R]/Count 1>>"
PAGE = b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>"
CONTENT = b"<</Length 37>>\nstream\nBT /F1 12 Tf 72 712 Td (Hello) Tj ET\nendstream"


def basic(eol, catalog=b"<</Type/Catalog/Pages 2 0 R>>"):
    pdf = Classic(eol)
    pdf.obj(1, catalog).obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT.replace(b"\n", eol))
    return pdf.section([0, 1, 2, 3, 4], b"/Root 1 0 R")


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def lf(path):
    write(path, basic(b"\n").finish())


def crlf(path):
    write(path, basic(b"\r\n").finish())


def cr(path):
    write(path, basic(b"\r").finish())


def settings_present(path):
    write(path, basic(b"\n", b"<<\n/Type /Catalog\n/PageMode /UseThumbs\n/Pages 2 0 R\n/PageLayout /OneColumn\n"
                      b"/ViewerPreferences << /HideToolbar true /Direction /R2L >>\n/Lang (en-GB)\n>>").finish())


def settings_not_names(path):
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/PageMode 5 0 R/PageLayout[/OneColumn]"
               b"/ViewerPreferences<</Direction(R2L)>>>>")
    pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT).obj(5, b"/UseNone")
    write(path, pdf.section([0, 1, 2, 3, 4, 5], b"/Root 1 0 R").finish())


def incremental_updates(path):
    pdf = basic(b"\n")
    pdf.obj(5, b"<</Producer(first update)>>")
    pdf.obj(1, b"<</Type/Catalog % the first update's catalog\n/Pages 2 0 R/PageMode/UseOutlines>>")
    pdf.section([1, 5], b"/Root 1 0 R/Info 5 0 R")
    pdf.raw(b"% comment between updates\n")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/Lang(de)>>")
    pdf.obj(6, b"<</Producer(second update)>>")
    pdf.section([1, 6], b"/Root 1 0 R/Info 6 0 R")
    write(path, pdf.finish())


def subsections_and_free(path):
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R>>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    pdf.obj(7, b"<</Producer(sparse numbers)>>").obj(9, b"(unused)")
    pdf.delete(5).delete(6, 2)
    pdf.section([0, 1, 2, 3, 4, 5, 6, 7, 9], b"/Root 1 0 R/Info 7 0 R")
    write(path, pdf.finish())


def separate_viewer_preferences(path):
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 5 0 R>>").obj(2, PAGES).obj(3, PAGE)
    pdf.obj(4, CONTENT).obj(5, b"<</FitWindow true/Direction/L2R>>")
    write(path, pdf.section([0, 1, 2, 3, 4, 5], b"/Root 1 0 R").finish())


def viewer_preferences_first(path):
    pdf = Classic(b"\r\n")
    pdf.obj(5, b"<< /CenterWindow true >>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT.replace(b"\n", b"\r\n"))
    pdf.obj(1, b"<< /Type /Catalog /ViewerPreferences 5 0 R /Pages 2 0 R >>")
    write(path, pdf.section([0, 1, 2, 3, 4, 5], b"/Root 1 0 R").finish())


def loose_layouts(path):
    """Well-formed layouts beyond the plainest: a blank line before "trailer",
    an update whose catalog stands on its header line and holds brackets in
    strings, a hex string before its end and a long value, a viewer
    preferences object after a comment, blank and NUL bytes after the end."""
    pdf = basic(b"\n")
    pdf.data = bytearray(bytes(pdf.data).replace(b" \ntrailer", b" \n\n\ntrailer"))
    pdf.obj(5, b"% viewer preferences\n<</FitWindow true/Direction/L2R>>")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 5 0 R/Lang(en >> \\) x)/Long["
               + b"(a>>) " * 1200 + b"]/Sandrel<41>>>", same_line=True)
    pdf.section([1, 5], b"/Root 1 0 R")
    write(path, pdf.finish() + b"\n" * 30 + b"\0" * 30)


def near_power_of_ten(path):
    pdf = basic(b"\n")
    pad = 9990 - len(pdf.data) - 2
    pdf.raw(b"%" + b"x" * pad + b"\n")
    pdf.obj(5, b"<</Producer(update)>>").section([5], b"/Root 1 0 R/Info 5 0 R")
    write(path, pdf.finish())


def stream_objects():
    pdf = Classic(header=b"%PDF-1.5")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R>>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    return pdf


def xref_stream_png(path):
    pdf = stream_objects()
    write(path, pdf.xref_stream({0: (0, 0, 65535), 1: None, 2: None, 3: None, 4: None}, b"/Root 1 0 R").finish())


def xref_stream_tiff(path):
    pdf = stream_objects()
    write(path, pdf.xref_stream({0: (0, 0, 65535), 1: None, 2: None, 3: None, 4: None}, b"/Root 1 0 R",
                                predictor=2).finish())


def xref_stream_plain_wide(path):
    pdf = stream_objects()
    write(path, pdf.xref_stream({0: (0, 0, 65535), 1: None, 2: None, 3: None, 4: None}, b"/Root 1 0 R",
                                predictor=None, flate=False, widths=(1, 4, 2)).finish())


def classic_then_streams(path):
    """A classic table, then updates as streams: a chain of both kinds."""
    pdf = basic(b"\n")
    pdf.obj(5, b"<</Producer(update)>>").obj(1, b"<</Type/Catalog/Pages 2 0 R/PageMode/UseNone>>")
    pdf.xref_stream({1: None, 5: None}, b"/Root 1 0 R/Info 5 0 R")
    pdf.obj(7, b"<</Producer(second update)>>")
    write(path, pdf.xref_stream({7: None}, b"/Root 1 0 R/Info 7 0 R").finish())


def offset_field_must_widen(path):
    """Offsets just below 65536 in two-byte fields: the grown catalog pushes
    the last objects past it."""
    pdf = Classic(header=b"%PDF-1.5")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R>>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    pdf.raw(b"%" + b"x" * (65536 - 100 - len(pdf.data)) + b"\n")
    pdf.obj(5, b"<</Producer(near the edge)>>")
    write(path, pdf.xref_stream({0: (0, 0, 65535), 1: None, 2: None, 3: None, 4: None, 5: None},
                                b"/Root 1 0 R/Info 5 0 R").finish())


def hybrid(path):
    """A table with /XRefStm: object 6 lives in object stream 5, which only
    the stream lists; the table marks it free."""
    pdf = Classic(header=b"%PDF-1.5")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</FitWindow true>>>>").obj(2, PAGES).obj(3, PAGE)
    pdf.obj(4, CONTENT)
    inner = b"<</Producer(inside an object stream)>>"
    head = b"6 0 "
    body = head + inner
    pdf.obj(5, b"<</Type/ObjStm/N 1/First %d/Length %d>>stream\n" % (len(head), len(body)) + body + b"\nendstream")
    pdf.free[6] = 0
    saved = pdf.last_section
    pdf.xref_stream({6: (2, 5, 0)}, b"")
    stream_at = pdf.last_section
    pdf.last_section = saved
    pdf.section([0, 1, 2, 3, 4, 5, 6, 7], b"/Root 1 0 R/Info 6 0 R/XRefStm %d" % stream_at)
    write(path, pdf.finish())


def escaped_names(path):
    """Keys written with "#xx" escapes: the same names as plain ones, so an
    edit that left them beside the new keys would write each key twice."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/Page#4Dode/UseThumbs/Page#4cayout/OneColumn"
               b"/Viewer#50references<</Di#72ection/R2L/HideToolbar true>>>>")
    pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    pdf.section([0, 1, 2, 3, 4], b"/R#6Fot 1 0 R")
    pdf.obj(5, b"<</Producer(update)>>").section([5], b"/Root 1 0 R/Info 5 0 R")
    data = pdf.finish()
    # The update's /Prev escaped too; it stands behind every position.
    at = data.rindex(b"/Prev")
    write(path, data[:at] + b"/P#72ev" + data[at + 5:])


def xref_stream_escaped_names(path):
    """A cross-reference stream whose dictionary spells its keys and names
    with escapes."""
    pdf = stream_objects()
    data = pdf.xref_stream({0: (0, 0, 65535), 1: None, 2: None, 3: None, 4: None}, b"/Root 1 0 R").finish()
    # Only the last object's dictionary changes length: nothing behind it is named by a position.
    last = data.rindex(b"/Type/XRef")
    tail = data[last:].replace(b"/Type/XRef", b"/T#79pe/X#52ef", 1).replace(b"/Filter/FlateDecode",
                                                                          b"/Fil#74er/Fl#61teDecode", 1)
    write(path, data[:last] + tail.replace(b"/Predictor", b"/Pr#65dictor", 1))


def revisions(path):
    """Incremental updates, each revision ending with its own startxref and
    %%EOF, tables and streams mixed: cut at any %%EOF the file still reads."""
    pdf = basic(b"\n").revision()
    pdf.obj(5, b"<</Producer(first update)>>")
    pdf.section([5], b"/Root 1 0 R/Info 5 0 R").revision()
    pdf.obj(6, b"<</Producer(second update)>>")
    pdf.xref_stream({6: None}, b"/Root 1 0 R/Info 6 0 R").revision()
    pdf.obj(7, b"<</Producer(third update)>>")
    write(path, pdf.section([7], b"/Root 1 0 R/Info 7 0 R").finish())


def signed(path):
    """A signed form: a signature field whose value is a signature dictionary
    with /ByteRange (the bytes here sign nothing real). /SigFlags is left out,
    so only the field tells."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]>>>>").obj(2, PAGES).obj(3, PAGE)
    pdf.obj(4, CONTENT)
    pdf.obj(5, b"<</FT/Sig/T(Signature1)/V 6 0 R/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/P 3 0 R>>")
    pdf.obj(6, b"<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/ByteRange[0 100 200 300]"
               b"/Contents<" + b"0" * 64 + b">>>")
    write(path, pdf.section([0, 1, 2, 3, 4, 5, 6], b"/Root 1 0 R").finish())


# A signature dictionary to be filled in by sign(): its /ByteRange and
# /Contents are placeholders of the size a signer reserves.
SIGNATURE = (b"<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached"
             b"/ByteRange[0000000000 0000000000 0000000000 0000000000]/Contents<" + b"0" * 8192 + b">>>")
SIGNATURE_FIELD = b"<</FT/Sig/T(Signature1)/V 6 0 R/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/P 3 0 R/F 132>>"
PAGE_WITH_FIELD = b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Annots[5 0 R]>>"
_signer = []


def signer():
    """A throwaway key and its self-signed certificate, made once."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    if not _signer:
        key = ec.generate_private_key(ec.SECP256R1())
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Sandrel test signer")])
        start = datetime.datetime(2020, 1, 1)
        certificate = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
                       .serial_number(1).not_valid_before(start).not_valid_after(start + datetime.timedelta(days=36500))
                       .sign(key, hashes.SHA256()))
        _signer.extend([key, certificate])
    return _signer


def cms_signature(signed_bytes):
    """A detached CMS signature of the bytes, as hexadecimal digits."""
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.serialization import pkcs7
    key, certificate = signer()
    options = [pkcs7.PKCS7Options.DetachedSignature, pkcs7.PKCS7Options.Binary, pkcs7.PKCS7Options.NoCapabilities]
    return (pkcs7.PKCS7SignatureBuilder().set_data(signed_bytes).add_signer(certificate, key, hashes.SHA256())
            .sign(serialization.Encoding.DER, options)).hex().encode()


def sign(data):
    """The bytes with their last SIGNATURE filled in as a signer does: a
    detached CMS signature, by a throwaway key, of every byte but the
    /Contents value, which its /ByteRange names. pdfsig verifies it."""
    data = bytearray(data)
    placeholder = data.rindex(b"/ByteRange[0000000000 0000000000 0000000000 0000000000]") + 10
    contents = data.index(b"/Contents<", placeholder) + 9
    end = data.index(b">", contents) + 1
    data[placeholder:placeholder + 45] = b"[%010d %010d %010d %010d]" % (0, contents, end, len(data) - end)
    cms = cms_signature(bytes(data[:contents] + data[end:]))
    assert len(cms) <= end - contents - 2, "the signature does not fit its placeholder"
    data[contents + 1:contents + 1 + len(cms)] = cms
    return bytes(data)


def signed_form(catalog, field=SIGNATURE_FIELD, page=PAGE_WITH_FIELD, extra=(), catalog_header=None):
    """A signed file whose signature field (object 5, with the signature as
    object 6) is reached as the catalog and page say; extra objects from 7."""
    def make(path):
        pdf = Classic()
        pdf.obj(1, catalog, header=catalog_header).obj(2, PAGES).obj(3, page).obj(4, CONTENT).obj(5, field)
        for number, body in enumerate(extra, 7):
            pdf.obj(number, body)
        pdf.obj(6, SIGNATURE)
        write(path, sign(pdf.section(range(7 + len(extra)), b"/Root 1 0 R").finish()))
    return make


def signed_earlier_revision(path):
    """Signed, then updated by a writer that dropped the form: the signature
    stands in the first revision only."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]/SigFlags 3>>>>").obj(2, PAGES)
    pdf.obj(3, PAGE_WITH_FIELD).obj(4, CONTENT).obj(5, SIGNATURE_FIELD).obj(6, SIGNATURE)
    pdf.data = bytearray(sign(pdf.section(range(7), b"/Root 1 0 R").revision().data))
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R>>").obj(3, PAGE)
    write(path, pdf.section([1, 3], b"/Root 1 0 R").finish())


def append_only_form(path):
    write(path, basic(b"\n", b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/SigFlags 2>>>>").finish())


def preferences_reference(reference, listed=True, decoy=False):
    """A catalog whose /ViewerPreferences is a reference that readers take as
    null. Object 5 is a viewer-preferences dictionary, listed or not; with
    decoy, object 6 is a stream whose data holds the text of a header "9 0
    obj" and a dictionary, which no section lists."""
    def make(path):
        pdf = Classic()
        pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences " + reference + b">>").obj(2, PAGES)
        pdf.obj(3, PAGE).obj(4, CONTENT).obj(5, b"<</FitWindow true/Direction/L2R>>")
        if decoy:
            data = b"\n9 0 obj\n<</Direction/L2R/FitWindow true>>\n"
            pdf.obj(6, b"<</Length %d>>\nstream\n" % len(data) + data + b"\nendstream")
        numbers = [0, 1, 2, 3, 4] + ([5] if listed else []) + ([6] if decoy else [])
        write(path, pdf.section(numbers, b"/Root 1 0 R").finish())
    return make


def preferences_freed(path):
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 5 0 R>>").obj(2, PAGES).obj(3, PAGE)
    pdf.obj(4, CONTENT).obj(5, b"<</FitWindow true/Direction/L2R>>").section(range(6), b"/Root 1 0 R")
    write(path, pdf.delete(5).section([0, 5], b"/Root 1 0 R").finish())


def preferences_null_object(path):
    """/ViewerPreferences referring to an object that is null."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 5 0 R>>").obj(2, PAGES).obj(3, PAGE)
    pdf.obj(4, CONTENT).obj(5, b"null")
    write(path, pdf.section(range(6), b"/Root 1 0 R").finish())


def inside_another_object(what):
    """An entry that names a place inside another stream's data, where
    readers read the object all the same: the catalog inside an embedded
    file (object 5), or the viewer preferences (object 6) inside the page's
    content."""
    def make(path):
        pdf = Classic()
        if what == "catalog":
            text = b"%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>\nendobj\n%%EOF"
            pdf.obj(5, b"<</Type/EmbeddedFile/Length %d>>\nstream\n" % len(text) + text + b"\nendstream")
            inside = pdf.offsets[5] + pdf.data[pdf.offsets[5]:].index(b"1 0 obj")
            pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
            pdf.offsets[1] = inside
            write(path, pdf.section(range(6), b"/Root 1 0 R").finish())
            return
        content = b"BT (6 0 obj <</Direction/L2R>> endobj) Tj ET"
        pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 6 0 R>>").obj(2, PAGES).obj(3, PAGE)
        pdf.obj(4, b"<</Length %d>>\nstream\n" % len(content) + content + b"\nendstream")
        pdf.offsets[6] = pdf.offsets[4] + pdf.data[pdf.offsets[4]:].index(b"6 0 obj")
        write(path, pdf.section([0, 1, 2, 3, 4, 6], b"/Root 1 0 R").finish())
    return make


def objstm_catalog_twice(path):
    """An object stream that lists the catalog twice, differently: qpdf
    takes the last copy, readers that follow the entry's index the one it
    names."""
    pdf = objstm_objects().obj_stream(5, [(1, CATALOG_INLINE), (7, INFO),
                                          (1, b"<</Type/Catalog/Pages 2 0 R/PageLayout/OneColumn>>")])
    write(path, pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 7]), b"/Root 1 0 R/Info 7 0 R").finish())


def startxref_names_no_section(path):
    """No cross-reference data: startxref names an object whose dictionary
    gives /Root and closes only behind the catalog, near the end of what the
    text search reads; the catalog's new text would change it."""
    head = b"9 0 obj\n<</Root 1 0 R/Size 10/Note[("
    tail = b")\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n]>>"
    data = b"%PDF-1.4\n" + head + b"x" * (4090 - len(head) - len(tail)) + tail + b"\nendobj\n"
    data += b"2 0 obj\n" + PAGES + b"\nendobj\n3 0 obj\n" + PAGE + b"\nendobj\n"
    write(path, data + b"startxref\n9\n%%EOF\n")


def duplicate_keys(path):
    """Keys written twice, of which readers take the last: the trailer's
    /Root (the first names an old catalog), the catalog's /PageMode and
    /ViewerPreferences, the viewer preferences' /Direction."""
    pdf = Classic()
    pdf.obj(5, b"<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>")
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs/ViewerPreferences 6 0 R/PageMode 7 0 R"
               b"/ViewerPreferences<</Direction/L2R/FitWindow true/Direction 7 0 R>>>>")
    pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT).obj(6, b"<</Direction/R2L>>").obj(7, b"/UseNone")
    write(path, pdf.section(range(8), b"/Root 5 0 R/Root 1 0 R").finish())


INFO = b"<</Producer(in an object stream)/Title(x >> y)>>"
CATALOG_INLINE = b"<</Type/Catalog/Pages 2 0 R/PageMode/UseNone/ViewerPreferences<</FitWindow true>>>>"
CATALOG_REFERENCE = b"<</Type/Catalog/Pages 2 0 R/ViewerPreferences 6 0 R>>"
PREFERENCES = b"<< /HideMenubar true /Direction /L2R >>"


def objstm_objects():
    pdf = Classic(header=b"%PDF-1.5")
    return pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)


def objstm_catalog(path):
    """The catalog between two other objects in a Flate object stream."""
    pdf = objstm_objects().obj_stream(5, [(7, INFO), (1, CATALOG_INLINE), (8, b"[1 2 3]")])
    write(path, pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 7, 8]), b"/Root 1 0 R/Info 7 0 R").finish())


def objstm_preferences_same(path):
    """Catalog and viewer preferences in one stream with a PNG predictor and
    its /Length in an object of its own."""
    pdf = objstm_objects().obj_stream(8, [(1, CATALOG_REFERENCE), (7, INFO), (6, PREFERENCES)], predictor=True,
                                      length_ref=True)
    write(path, pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 6, 7, 8, 9]), b"/Root 1 0 R/Info 7 0 R",
                                predictor=None).finish())


def objstm_preferences_other(path):
    """Catalog in an unfiltered stream, viewer preferences in a second one
    that extends the first."""
    pdf = objstm_objects().obj_stream(5, [(1, CATALOG_REFERENCE), (7, INFO)], flate=False)
    pdf.obj_stream(8, [(6, PREFERENCES), (9, b"(last)")], extends=5)
    write(path, pdf.xref_stream(pdf.rows(range(10)), b"/Root 1 0 R/Info 7 0 R").finish())


def objstm_plain_catalog(path):
    """A plain catalog whose viewer preferences sit in an object stream."""
    pdf = objstm_objects().obj(1, CATALOG_REFERENCE).obj_stream(5, [(7, INFO), (6, PREFERENCES)])
    write(path, pdf.xref_stream(pdf.rows(range(8)), b"/Root 1 0 R/Info 7 0 R").finish())


def objstm_plain_preferences(path):
    """A catalog in an object stream whose viewer preferences are plain."""
    pdf = objstm_objects().obj(6, PREFERENCES).obj_stream(5, [(1, CATALOG_REFERENCE), (7, INFO)])
    write(path, pdf.xref_stream(pdf.rows(range(8)), b"/Root 1 0 R/Info 7 0 R").finish())


def objstm_preferences_null(path):
    """A plain catalog whose viewer preferences are an object in an object
    stream that is null."""
    pdf = objstm_objects().obj(1, CATALOG_REFERENCE).obj_stream(5, [(7, INFO), (6, b"null")])
    write(path, pdf.xref_stream(pdf.rows(range(8)), b"/Root 1 0 R/Info 7 0 R").finish())


def objstm_update(path):
    """An update that writes the catalog again in a new object stream."""
    pdf = objstm_objects().obj_stream(5, [(7, INFO), (1, CATALOG_INLINE)])
    pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 7]), b"/Root 1 0 R/Info 7 0 R")
    pdf.obj_stream(10, [(1, b"<</Type/Catalog/Pages 2 0 R/PageLayout/SinglePage>>"), (11, b"<</Producer(update)>>")])
    write(path, pdf.xref_stream(pdf.rows([1, 10, 11]), b"/Root 1 0 R/Info 11 0 R").finish())


def hybrid_objstm(path):
    """A classic table whose /XRefStm stream lists the catalog inside an
    object stream; the table marks it free."""
    pdf = Classic(header=b"%PDF-1.5")
    pdf.obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT).obj_stream(5, [(1, CATALOG_INLINE), (6, INFO)])
    for n in (1, 6):
        pdf.free[n] = 0
    pdf.xref_stream({1: (2, 5, 0), 6: (2, 5, 1)}, b"")
    stream_at = pdf.last_section
    pdf.last_section = None
    pdf.section([0, 1, 2, 3, 4, 5, 6, 7], b"/Root 1 0 R/Info 6 0 R/XRefStm %d" % stream_at)
    write(path, pdf.finish())


def blank_before_xref_stream(path):
    """Acrobat's way: startxref and an update's /Prev name blank bytes just
    before a cross-reference stream's header."""
    pdf = objstm_objects().obj_stream(5, [(1, CATALOG_INLINE), (7, INFO)])
    pdf.raw(b"\r\n \n")
    blank = len(pdf.data) - 3
    pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 7]), b"/Root 1 0 R/Info 7 0 R")
    pdf.last_section = blank
    pdf.obj(9, b"<</Producer(update)>>").raw(b"\n\n")
    blank = len(pdf.data) - 2
    pdf.xref_stream(pdf.rows([9]), b"/Root 1 0 R/Info 9 0 R")
    pdf.last_section = blank
    write(path, pdf.finish())


def line_end_before_xref(path):
    """startxref and an update's /Prev name the line end just before "xref",
    as a real producer counts it (qpdf warns, and reads it)."""
    pdf = basic(b"\n")
    pdf.last_section -= 1
    pdf.obj(5, b"<</Producer(update)>>").section([5], b"/Root 1 0 R/Info 5 0 R")
    pdf.last_section -= 1
    write(path, pdf.finish())


def prev_zero(path):
    """A single section whose trailer says /Prev 0: no older section."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R>>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    write(path, pdf.section([0, 1, 2, 3, 4], b"/Root 1 0 R/Prev 0").finish())


def entries_of_21_bytes(path):
    """Entry lines ending in a blank, CR and LF."""
    data = basic(b"\n").finish()
    start, end = data.index(b"xref\n"), data.index(b"trailer")
    write(path, data[:start] + data[start:end].replace(b" \n", b" \r\n") + data[end:])


def bytes_before_header(count):
    """A line of other bytes before "%PDF-": positions count from the header."""
    def make(path):
        write(path, b"x" * (count - 1) + b"\n" + basic(b"\n").finish())
    return make


def text_form(path):
    """A form with one text field holding a value, all plain objects."""
    pdf = Classic()
    pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/AcroForm 5 0 R>>").obj(2, PAGES).obj(3, PAGE).obj(4, CONTENT)
    pdf.obj(5, b"<</Fields[6 0 R]/DA(/Helv 0 Tf 0 g)>>")
    pdf.obj(6, b"<</FT/Tx/T(Name)/V(value)/Type/Annot/Subtype/Widget/Rect[0 0 100 20]/P 3 0 R>>")
    write(path, pdf.section([0, 1, 2, 3, 4, 5, 6], b"/Root 1 0 R").finish())


def objstm_form(signed_field, decoy=False):
    """A plain catalog whose form and fields sit in an object stream: a text
    field (and, with decoy, compressed beside it, a dictionary that reads
    like a signature's but signs nothing, which counts as one: nothing here
    tells which signatures verify), or a signature field holding a
    signature, whose dictionary stands plain beside the stream, as signers
    write it."""
    def make(path):
        field = (b"<</FT/Sig/T(Signature1)/V 10 0 R>>" if signed_field else b"<</FT/Tx/T(Name)/V(value)>>")
        pdf = objstm_objects().obj(1, b"<</Type/Catalog/Pages 2 0 R/AcroForm 6 0 R>>")
        objects = [(6, b"<</Fields 7 0 R>>"), (7, b"[8 0 R]"), (8, field)]
        if decoy:
            objects.append((10, b"<</Type/Sig/ByteRange[0 10 20 30]/Contents<00>>>"))
        pdf.obj_stream(5, objects)
        if signed_field:
            pdf.obj(10, SIGNATURE)
        listed = [0, 1, 2, 3, 4, 5, 6, 7, 8] + ([10] if signed_field or decoy else [])
        data = pdf.xref_stream(pdf.rows(listed), b"/Root 1 0 R").finish()
        write(path, sign(data) if signed_field else data)
    return make


def stored_zlib(data, split_at):
    """data as zlib data of two stored deflate blocks, the first ending at
    split_at: no byte of it is compressed, but the block header in between
    cuts what stands across split_at."""
    out = b"\x78\x01"
    for final, block in ((0, data[:split_at]), (1, data[split_at:])):
        out += bytes([final]) + len(block).to_bytes(2, "little") + (len(block) ^ 0xFFFF).to_bytes(2, "little") + block
    return out + zlib.adler32(data).to_bytes(4, "big")


# How a signature inside an object stream is encoded: its /Filter, and the
# data encoded; the data's length may not depend on the signature's bytes.
OBJSTM_ENCODINGS = {
    "flate": (b"/Filter/FlateDecode", lambda data: zlib.compress(data)),
    "stored_split": (b"/Filter/FlateDecode",
                     lambda data: stored_zlib(data, data.index(b"/ByteRange") + len(b"/Byte"))),
    "hex": (b"/Filter/ASCIIHexDecode", lambda data: data.hex().encode() + b">"),
}


def objstm_signature(encoding, signature_type=b"/Type/Sig"):
    """A signed form whose signature dictionary (object 6) sits inside an
    object stream (object 8), encoded as OBJSTM_ENCODINGS says. The
    signature signs every byte but the stream's data, which holds it: pdfsig
    verifies it all the same."""
    filter_key, encode = OBJSTM_ENCODINGS[encoding]

    def make(path):
        def stream_data(signature):
            header = b"6 0 "
            return header, encode(header + signature + b"\n")

        placeholder = SIGNATURE.replace(b"/Type/Sig", signature_type)
        header, data = stream_data(placeholder)
        # Flate data of any signature fits this room; the rest is padding,
        # which readers do not inflate.
        room = len(data) + (4096 if encoding == "flate" else 0)
        pdf = Classic(header=b"%PDF-1.5")
        pdf.obj(1, b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]>>>>").obj(2, PAGES)
        pdf.obj(3, PAGE_WITH_FIELD).obj(4, CONTENT).obj(5, SIGNATURE_FIELD)
        pdf.compressed[6] = (8, 0)
        pdf.offsets[8] = len(pdf.data)
        pdf.data += (b"8 0 obj\n<</Type/ObjStm/N 1/First %d" % len(header) + filter_key +
                     b"/Length %d>>\nstream\n" % room)
        begin = len(pdf.data)
        pdf.data += bytes(room) + b"\nendstream\nendobj\n"
        end = begin + room
        data = bytearray(pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 6, 8]), b"/Root 1 0 R").finish())
        # Signed: every byte but the stream's data, which then takes the
        # signature with its /ByteRange.
        cms = cms_signature(bytes(data[:begin] + data[end:]))
        signature = placeholder.replace(b"[0000000000 0000000000 0000000000 0000000000]",
                                        b"[%010d %010d %010d %010d]" % (0, begin, end, len(data) - end))
        signature = signature.replace(b"<" + b"0" * len(cms), b"<" + cms, 1)
        encoded = stream_data(signature)[1]
        assert len(encoded) <= room, "the signature does not fit its stream"
        data[begin:end] = encoded + b"\n" * (room - len(encoded))
        write(path, bytes(data))
    return make


def encrypted_objstm(path):
    """The catalog inside an object stream of a file that names an encryption
    dictionary (qpdf and pikepdf keep the catalog of an encrypted file out of
    object streams; Acrobat does not)."""
    pdf = objstm_objects().obj(9, b"<</Filter/Standard/V 4/R 4/Length 128/P -4/O<00>/U<00>>>")
    pdf.obj_stream(5, [(1, CATALOG_INLINE), (7, INFO)])
    write(path, pdf.xref_stream(pdf.rows([0, 1, 2, 3, 4, 5, 7, 9]),
                                b"/Root 1 0 R/Info 7 0 R/Encrypt 9 0 R/ID[<01><01>]").finish())


TEX_MADE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data", "pdf")


def kept(name):
    """A file made once by tests/data/pdf/make_fixtures.sh."""
    def copy(path):
        with open(os.path.join(TEX_MADE, name), "rb") as source:
            write(path, source.read())
    return copy


def pikepdf_linearized(name):
    """A kept file linearized with object streams by pikepdf: its first-page
    cross-reference stream lists the objects behind it."""
    def make(path):
        with pikepdf.open(os.path.join(TEX_MADE, name)) as pdf:
            pdf.save(path, linearize=True, object_stream_mode=pikepdf.ObjectStreamMode.generate, static_id=True)
    return make


def qpdf_made(args, source_maker=None):
    def make(path):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "in.pdf")
            (source_maker or lf)(source)
            subprocess.run(["qpdf", *args, source, path], check=True)
    return make


def linearized_as_readers_read_it(real_length=False):
    """A file linearized by qpdf whose first lines are rewritten at the same
    length as readers still read them: a comment holding "<<" before the
    first object, white space of other forms in its header, and a /L with a
    sign; or a /L written as a real number, which qpdf 11 takes as
    linearized at any length."""
    def make(path):
        with tempfile.TemporaryDirectory() as tmp:
            source = os.path.join(tmp, "in.pdf")
            settings_present(source)
            subprocess.run(["qpdf", "--linearize", "--object-streams=disable", source, path], check=True)
        with open(path, "rb") as f:
            data = f.read()
        head_end = data.index(b"endobj")
        head = data[:head_end]
        length = re.search(rb"/L (\d+) ", head)[1]
        if real_length:
            head = head.replace(b"<< /Linearized 1 /L " + length + b" /H",
                                b"<</Linearized 1 /L " + length + b".0/H")
        else:
            head = head.replace(b"%\xbf\xf7\xa2\xfe", b"%<<>>").replace(b"\n2 0 obj", b"\n2\t0\x0cobj")
            head = head.replace(b"<< /Linearized 1 /L " + length, b"<</Linearized 1 /L +" + length)
        assert len(head) == head_end, "the first lines keep their length"
        write(path, head + data[head_end:])
    return make


def pikepdf_made(path, **save):
    pdf = pikepdf.new()
    for _ in range(3):
        pdf.add_blank_page(page_size=(300, 400))
    pdf.Root.ViewerPreferences = pdf.make_indirect(pikepdf.Dictionary(HideMenubar=True))
    pdf.Root.PageLayout = pikepdf.Name.TwoColumnLeft
    with pdf.open_outline() as outline:
        outline.root.append(pikepdf.OutlineItem("First", 0))
    save.setdefault("object_stream_mode", pikepdf.ObjectStreamMode.disable)
    pdf.save(path, **save)


def ghostscript_made(path):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "in.ps")
        with open(source, "w") as out:
            out.write("%!PS\n/Helvetica findfont 20 scalefont setfont\n")
            for page in range(3):
                out.write("72 700 moveto (Page %d) show showpage\n" % (page + 1))
        subprocess.run(["gs", "-q", "-sDEVICE=pdfwrite", "-dNOPAUSE", "-dBATCH", "-dCompatibilityLevel=1.4",
                        "-sOutputFile=" + path, source], check=True)


FIXTURES = {
    "lf": lf,
    "crlf": crlf,
    "cr": cr,
    "settings_present": settings_present,
    "settings_not_names": settings_not_names,
    "incremental_updates": incremental_updates,
    "subsections_and_free": subsections_and_free,
    "separate_viewer_preferences": separate_viewer_preferences,
    "viewer_preferences_first": viewer_preferences_first,
    "near_power_of_ten": near_power_of_ten,
    "loose_layouts": loose_layouts,
    "qpdf_plain": qpdf_made(["--object-streams=disable"]),
    "qpdf_qdf": qpdf_made(["--qdf", "--object-streams=disable"]),
    "qpdf_linearized": qpdf_made(["--linearize", "--object-streams=disable"]),
    "qpdf_linearized_settings": qpdf_made(["--linearize", "--object-streams=disable"], settings_present),
    "qpdf_streams_linearized_settings": qpdf_made(["--linearize", "--object-streams=generate"], settings_present),
    "qpdf_encrypted": qpdf_made(["--object-streams=disable", "--encrypt", "u", "o", "128", "--use-aes=y", "--"]),
    "pikepdf": pikepdf_made,
    "pikepdf_linearized": lambda path: pikepdf_made(path, linearize=True),
    "ghostscript": ghostscript_made,
    "xref_stream_png": xref_stream_png,
    "xref_stream_tiff": xref_stream_tiff,
    "xref_stream_plain_wide": xref_stream_plain_wide,
    "classic_then_streams": classic_then_streams,
    "offset_field_must_widen": offset_field_must_widen,
    "hybrid": hybrid,
    "escaped_names": escaped_names,
    "revisions": revisions,
    "xref_stream_escaped_names": xref_stream_escaped_names,
    "qpdf_streams_linearized": qpdf_made(["--linearize", "--object-streams=generate"]),
    "qpdf_streams_encrypted": qpdf_made(["--linearize", "--object-streams=generate",
                                         "--encrypt", "u", "o", "256", "--"]),
    "objstm_catalog": objstm_catalog,
    "objstm_preferences_same": objstm_preferences_same,
    "objstm_preferences_other": objstm_preferences_other,
    "objstm_plain_catalog": objstm_plain_catalog,
    "objstm_plain_preferences": objstm_plain_preferences,
    "objstm_update": objstm_update,
    "objstm_form": objstm_form(False),
    "hybrid_objstm": hybrid_objstm,
    "blank_before_xref_stream": blank_before_xref_stream,
    "line_end_before_xref": line_end_before_xref,
    "prev_zero": prev_zero,
    "entries_of_21_bytes": entries_of_21_bytes,
    "bytes_before_header_3": bytes_before_header(3),
    "bytes_before_header_1023": bytes_before_header(1023),
    "qpdf_object_streams": qpdf_made(["--object-streams=generate"]),
    "qpdf_object_streams_preferences": qpdf_made(["--object-streams=generate"], separate_viewer_preferences),
    "qpdf_object_streams_settings": qpdf_made(["--object-streams=generate"], settings_present),
    # QDF notes each object with a comment in the object stream's header.
    "qpdf_qdf_object_streams": qpdf_made(["--qdf", "--object-streams=generate"], separate_viewer_preferences),
    "pikepdf_object_streams": lambda path: pikepdf_made(path, object_stream_mode=pikepdf.ObjectStreamMode.generate),
    "pdftex": kept("pdftex.pdf"),
    "pdftex_preferences_object": kept("pdftex_preferences_object.pdf"),
    "lualatex": kept("lualatex.pdf"),
    "platex_dvipdfmx": kept("platex_dvipdfmx.pdf"),
    "uplatex_dvipdfmx": kept("uplatex_dvipdfmx.pdf"),
    "ocrmypdf": kept("ocrmypdf.pdf"),
    # Linearized with object streams: for some values the first-page stream's
    # encoded length flips between two values as the offsets it lists move.
    "pikepdf_linearized_ocrmypdf": pikepdf_linearized("ocrmypdf.pdf"),
    "pikepdf_linearized_pdftex": pikepdf_linearized("pdftex_preferences_object.pdf"),
    # Cleared values keep its stated length; one blank more must change it.
    "linearized_stream_shrinks": kept("linearized_stream_shrinks.pdf"),
    # qpdf keeps the catalog out of the encrypted object streams.
    "qpdf_object_streams_encrypted": qpdf_made(["--object-streams=generate", "--encrypt", "u", "o", "256", "--"]),
    # Its form and field inside encrypted object streams: no signature among
    # the plain bytes.
    # Viewer-preferences references that readers take as null: the catalog
    # gets a dictionary of its own in their place.
    "preferences_object_zero": preferences_reference(b"0 0 R"),
    "preferences_unlisted": preferences_reference(b"5 0 R", listed=False),
    "preferences_other_generation": preferences_reference(b"5 1 R"),
    "preferences_decoy_in_stream": preferences_reference(b"9 0 R", decoy=True),
    "preferences_freed": preferences_freed,
    "preferences_null_object": preferences_null_object,
    "objstm_preferences_null": objstm_preferences_null,
    "duplicate_keys": duplicate_keys,
    # Linearized as readers read it: a comment holding "<<" before the first
    # object, other white space in its header, a signed /L.
    "qpdf_linearized_as_readers_read_it": linearized_as_readers_read_it(),
    # Its /L a real number: linearized at any length for qpdf 11.
    "qpdf_linearized_real_length": linearized_as_readers_read_it(real_length=True),
}

# Linearized fixtures and the settings (of the oracle test's) for which the
# edit leaves every object in place, so that they must stay linearized: the
# new catalog is no longer than the old (blanks before its end counted as
# room), and the page mode opens the outlines, where there are some, as
# before.
KEEPS_LINEARIZATION = {
    "qpdf_linearized_settings": {(0, 0, 0), (1, 2, 2), (1, 4, 0), (0, 3, 2)},
    "qpdf_streams_linearized_settings": {(0, 0, 0), (1, 2, 2), (1, 4, 0), (0, 3, 2)},
    "pikepdf_linearized": {(0, 0, 0)},
    "qpdf_linearized_as_readers_read_it": {(0, 0, 0), (1, 2, 2), (1, 4, 0), (0, 3, 2)},
    "qpdf_linearized_real_length": {(0, 0, 0), (1, 2, 2), (1, 4, 0), (0, 3, 2)},
}

# Fixtures that the editor converts with some settings and refuses with
# others, leaving them as they were: the settings and the refusal's kind.
REFUSED_WITH = {
    # Where something moves no length ends its claim to be linearized.
    "qpdf_linearized_real_length": ({(2, 6, 1)}, "MalformedObject"),
}

# Files the editor must refuse, leaving them as they were: the catalog inside
# an encrypted object stream, a signed file, a header where readers do not
# look for it.
UNEDITABLE = {
    "encrypted_objstm": encrypted_objstm,
    "signed": signed,
    "objstm_signed_form": objstm_form(True),
    "objstm_form_signature_decoy": objstm_form(False, decoy=True),
    # A form in encrypted object streams: a signature there cannot be ruled out.
    "qpdf_encrypted_form": qpdf_made(["--object-streams=generate", "--encrypt", "u", "o", "256", "--"], text_form),
    # The signature dictionary itself inside an object stream, compressed,
    # in stored blocks that cut its /ByteRange in two, or hex-encoded.
    "objstm_signature_flate": objstm_signature("flate"),
    "objstm_signature_stored_split": objstm_signature("stored_split"),
    "objstm_signature_hex": objstm_signature("hex"),
    "objstm_doc_timestamp": objstm_signature("flate", b"/Type/DocTimeStamp"),
    # The form in encrypted object streams, the signature plain beside them.
    "qpdf_encrypted_signed": qpdf_made(["--object-streams=generate", "--encrypt", "u", "o", "256", "--"], signed),
    # Signed for real, the signature field reached in every way a reader may.
    "signed_through_annotations": signed_form(b"<</Type/Catalog/Pages 2 0 R>>"),
    "signed_empty_fields": signed_form(b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]>>>>"),
    "signed_indirect_type": signed_form(b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]>>>>",
                                        field=SIGNATURE_FIELD.replace(b"/FT/Sig", b"/FT 7 0 R"), extra=[b"/Sig"]),
    "signed_kid_of_text_field": signed_form(
        b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[7 0 R]>>>>",
        field=SIGNATURE_FIELD.replace(b"/T(Signature1)", b"/Parent 7 0 R/T(s)"),
        extra=[b"<</FT/Tx/T(parent)/Kids[5 0 R]>>"]),
    "signed_duplicate_form": signed_form(
        b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]>>/AcroForm<</Fields[]/Fields[5 0 R]/SigFlags 0>>>>"),
    "signed_unusual_catalog_header": signed_form(b"<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]>>>>",
                                                 catalog_header=b"01 00 obj"),
    "signed_earlier_revision": signed_earlier_revision,
    "append_only_form": append_only_form,
    # The header beyond the first 1024 bytes: readers no longer count from it.
    "bytes_before_header_1024": bytes_before_header(1024),
    # Objects that an edit in place would change along with another one.
    "catalog_in_embedded_file": inside_another_object("catalog"),
    "preferences_in_page_content": inside_another_object("preferences"),
    "objstm_catalog_twice": objstm_catalog_twice,
    # A catalog without /Pages, whose settings the edit could remove.
    "catalog_without_pages": lambda path: write(path, basic(b"\n", b"<</Type/Catalog/PageMode/UseThumbs>>").finish()),
    "startxref_names_no_section": startxref_names_no_section,
}

# The refusal kind an uneditable fixture must be refused with, where fixed.
REFUSAL_KINDS = {
    "encrypted_objstm": "Encrypted",
    "signed": "Signed",
    "objstm_signed_form": "Signed",
    "objstm_form_signature_decoy": "Signed",
    "qpdf_encrypted_form": "Signed",
    "objstm_signature_flate": "Signed",
    "objstm_signature_stored_split": "Signed",
    "objstm_signature_hex": "Signed",
    "objstm_doc_timestamp": "Signed",
    "qpdf_encrypted_signed": "Signed",
    "signed_through_annotations": "Signed",
    "signed_empty_fields": "Signed",
    "signed_indirect_type": "Signed",
    "signed_kid_of_text_field": "Signed",
    "signed_duplicate_form": "Signed",
    "signed_unusual_catalog_header": "Signed",
    "signed_earlier_revision": "Signed",
    "append_only_form": "Signed",
    "bytes_before_header_1024": "BrokenXref",
    "catalog_in_embedded_file": "MalformedObject",
    "preferences_in_page_content": "MalformedObject",
    "objstm_catalog_twice": "MalformedObject",
    "catalog_without_pages": "NoCatalog",
    "startxref_names_no_section": "MalformedObject",
}

# The signed fixtures that pdfsig verifies, with the revision (counted from
# the first %%EOF, -1 for the whole file) whose signature it checks.
VERIFIED_SIGNATURES = {
    "objstm_signed_form": -1,
    "objstm_signature_flate": -1,
    "objstm_signature_stored_split": -1,
    "objstm_signature_hex": -1,
    "objstm_doc_timestamp": -1,
    "signed_through_annotations": -1,
    "signed_empty_fields": -1,
    "signed_indirect_type": -1,
    "signed_kid_of_text_field": -1,
    "signed_duplicate_form": -1,
    "signed_unusual_catalog_header": -1,
    "signed_earlier_revision": 0,
}
