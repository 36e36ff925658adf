"""Writes valid PDFs that are hostile to an editor whose work or memory
grows faster than the file: a catalog with a key written many times, a file
with many update sections, a cross-reference stream whose compact data
decodes to many rows, and a catalog in an object stream of a gigabyte.
    python3 bench/make_hostile_pdfs.py <folder> [count]"""

import os
import sys
import zlib


def classic(objects, catalog):
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number, body in [(1, catalog)] + objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    return out, offsets


def table(out, offsets, numbers, trailer):
    at = len(out)
    out += b"xref\n"
    for number in numbers:
        out += b"%d 1\n" % number
        out += b"%010d 65535 f \n" % 0 if number == 0 else b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<<" + trailer + b">>\n"
    return at


def repeated_keys(path, count):
    catalog = b"<</Type/Catalog/Pages 2 0 R" + b"/PageMode/UseNone" * count + b">>"
    out, offsets = classic([(2, b"<</Type/Pages/Kids[]/Count 0>>")], catalog)
    at = table(out, offsets, [0, 1, 2], b"/Size 3/Root 1 0 R")
    out += b"startxref\n%d\n%%%%EOF\n" % at
    open(path, "wb").write(out)


def many_sections(path, count):
    """Each update writes an object again and ends with its own startxref."""
    out, offsets = classic([(2, b"<</Type/Pages/Kids[]/Count 0>>"), (3, b"<</Producer(0)>>")],
                           b"<</Type/Catalog/Pages 2 0 R>>")
    previous = table(out, offsets, [0, 1, 2, 3], b"/Size 4/Root 1 0 R")
    out += b"startxref\n%d\n%%%%EOF\n" % previous
    for update in range(1, count):
        offsets[3] = len(out)
        out += b"3 0 obj\n<</Producer(%d)>>\nendobj\n" % update
        previous = table(out, offsets, [3], b"/Size 4/Root 1 0 R/Prev %d" % previous)
        out += b"startxref\n%d\n%%%%EOF\n" % previous
    open(path, "wb").write(out)


def many_stream_sections(path, count):
    """The same with each update's cross-reference data a compressed stream."""
    out, offsets = classic([(2, b"<</Type/Pages/Kids[]/Count 0>>"), (3, b"<</Producer(0)>>")],
                           b"<</Type/Catalog/Pages 2 0 R>>")
    previous = table(out, offsets, [0, 1, 2, 3], b"/Size 5/Root 1 0 R")
    out += b"startxref\n%d\n%%%%EOF\n" % previous
    for update in range(1, count):
        offsets[3] = len(out)
        out += b"3 0 obj\n<</Producer(%d)>>\nendobj\n" % update
        at = len(out)
        data = zlib.compress(b"".join(b"\x01" + v.to_bytes(4, "big") + b"\x00" for v in (offsets[3], at)))
        out += (b"4 0 obj\n<</Type/XRef/Size 5/W[1 4 1]/Index[3 2]/Root 1 0 R/Prev %d/Filter/FlateDecode/Length %d>>"
                b"stream\n" % (previous, len(data)) + data + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at)
        previous = at
    open(path, "wb").write(out)


def claimed_rows(path, rows, padding=100_000_000):
    """A cross-reference stream of rows free but for the first few: its
    Up-predicted, compressed data is a few hundred kilobytes."""
    out, offsets = classic([(2, b"<</Type/Pages/Kids[]/Count 0>>")], b"<</Type/Catalog/Pages 2 0 R>>")
    out += b"%" + b"x" * padding + b"\n"
    at = len(out)
    head = [(0, 0, 0), (1, offsets[1], 0), (1, offsets[2], 0), (1, at, 0)]
    raw = b"".join(bytes([t]) + f2.to_bytes(4, "big") + bytes([f3]) for t, f2, f3 in head) + bytes(6)
    compressor = zlib.compressobj(9)
    data = bytearray()
    previous = bytes(6)
    for k in range(0, len(raw), 6):
        row = raw[k:k + 6]
        data += compressor.compress(b"\x02" + bytes((a - b) & 255 for a, b in zip(row, previous)))
        previous = row
    block = b"\x02" + bytes(6)
    left = rows - len(raw) // 6
    while left > 0:
        n = min(left, 1_000_000)
        data += compressor.compress(block * n)
        left -= n
    data += compressor.flush()
    out += (b"3 0 obj\n<</Type/XRef/Size %d/W[1 4 1]/Root 1 0 R/Length %d/Filter/FlateDecode"
            b"/DecodeParms<</Predictor 12/Columns 6>>>>stream\n" % (rows, len(data)))
    out += data + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at
    open(path, "wb").write(out)


def stored_object_stream(path, padding=1 << 30):
    """The catalog inside an object stream stored without a filter, its data
    padded with a gigabyte of blanks: refused by its size before a byte of
    it is read."""
    head = b"%PDF-1.5\n"
    pages = len(head)
    head += b"2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n"
    stream = len(head)
    body = b"1 0 <</Type/Catalog/Pages 2 0 R>>"
    with open(path, "wb") as f:
        f.write(head + b"3 0 obj\n<</Type/ObjStm/N 1/First 4/Length %d>>stream\n" % (len(body) + padding) + body)
        block = b" " * (1 << 20)
        for _ in range(padding // len(block)):
            f.write(block)
        f.write(b" " * (padding % len(block)) + b"\nendstream\nendobj\n")
        at = f.tell()
        rows = [(0, 0, 0), (2, 3, 0), (1, pages, 0), (1, stream, 0), (1, at, 0)]
        data = b"".join(bytes([t]) + v.to_bytes(8, "big") + bytes([g]) for t, v, g in rows)
        f.write(b"4 0 obj\n<</Type/XRef/Size 5/W[1 8 1]/Root 1 0 R/Length %d>>stream\n" % len(data) + data +
                b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    os.makedirs(folder, exist_ok=True)
    repeated_keys(os.path.join(folder, "repeated_keys.pdf"), count)
    many_sections(os.path.join(folder, "many_sections.pdf"), count)
    many_stream_sections(os.path.join(folder, "many_stream_sections.pdf"), count)
    claimed_rows(os.path.join(folder, "claimed_rows.pdf"), 50_000_000)
    stored_object_stream(os.path.join(folder, "stored_object_stream.pdf"))


if __name__ == "__main__":
    main()
