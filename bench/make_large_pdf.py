"""Writes a large classic PDF for the benchmark: the catalog first (so that
every byte behind it moves), then many objects with incompressible streams,
one page per object group, and one cross-reference table listing them all.
    make_large_pdf.py <path> <megabytes> <objects>"""

import os
import sys


def main():
    path, megabytes, objects = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    stream_size = max(16, megabytes * 1024 * 1024 // objects - 60)
    offsets = {}
    with open(path, "wb") as out:
        def put(number, body):
            offsets[number] = out.tell()
            out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        put(1, b"<</Type/Catalog/Pages 2 0 R>>")
        put(2, b"<</Type/Pages/Kids[3 0 R]/Count 1>>")
        put(3, b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        noise = os.urandom(stream_size * 16)
        for number in range(4, objects):
            start = (number * 7919) % (len(noise) - stream_size)
            data = noise[start:start + stream_size]
            put(number, b"<</Length %d>>\nstream\n" % len(data) + data + b"\nendstream")
        xref = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % objects)
        out.write(b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, objects)))
        out.write(b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (objects, xref))


if __name__ == "__main__":
    main()
