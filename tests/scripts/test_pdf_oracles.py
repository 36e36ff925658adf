"""Edits every fixture with several settings through the command-line driver
and checks the result with independent tools: qpdf --check reports nothing
the input did not have, a linearized input stays linearized without errors
or is plainly not linearized (qpdf --check-linearization), pikepdf reads
back exactly the three values set, and
every byte outside the replaced dictionaries, the rewritten object streams
and the rewritten numbers is unchanged, and every other object inside a
rewritten object stream keeps its place and value."""

import os
import re
import subprocess
import sys
import tempfile
import warnings

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import FIXTURES, KEEPS_LINEARIZATION, REFUSAL_KINDS, UNEDITABLE, VERIFIED_SIGNATURES  # noqa: E402

DRIVER = os.path.join(os.environ["SANDREL_BUILD_DIR"], "tests", "pdf_view_settings")
MODES = [None, "/UseOutlines", "/UseThumbs"]
LAYOUTS = [None, "/SinglePage", "/TwoPageLeft", "/TwoPageRight", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight"]
DIRECTIONS = [None, "/L2R", "/R2L"]
SETTINGS = [(0, 0, 0), (1, 2, 2), (2, 6, 1), (1, 4, 0), (0, 3, 2)]


def qpdf_warnings(path):
    run = subprocess.run(["qpdf", "--password=u", "--check", path], capture_output=True, text=True)
    assert run.returncode in (0, 3), f"qpdf --check {path} failed:\n{run.stdout}{run.stderr}"
    lines = (run.stdout + run.stderr).splitlines()
    # Warnings name the file and offsets, which the edit moves, and the
    # length qpdf finds for a stream whose indirect /Length it does not read.
    return {re.sub(r"(offset|recovered stream length:) \d+", r"\1 N", line.replace(path, "FILE"))
            for line in lines if "WARNING" in line or "error" in line.lower()}


def xref_listing(path):
    """Object number -> ("offset", offset) of the live copy, or ("stream",
    object stream, index) for one inside an object stream, as qpdf reads it."""
    run = subprocess.run(["qpdf", "--password=u", "--show-xref", path], capture_output=True, text=True)
    assert run.returncode in (0, 3), f"qpdf --show-xref {path} failed:\n{run.stdout}{run.stderr}"  # 3: warnings only
    listing = {}
    for m in re.finditer(r"^(\d+)/\d+: (?:uncompressed; offset = (\d+)|compressed; stream = (\d+), index = (\d+))",
                         run.stdout, re.M):
        listing[int(m[1])] = ("offset", int(m[2])) if m[2] else ("stream", int(m[3]), int(m[4]))
    return listing


def linearization(path):
    """What qpdf --check-linearization finds: "kept" (no errors), "none"
    (not linearized), else its report."""
    run = subprocess.run(["qpdf", "--password=u", "--check-linearization", path], capture_output=True, text=True)
    report = (run.stdout + run.stderr).replace(path, "FILE").strip()
    if run.returncode == 0 and report == "FILE: no linearization errors":
        return "kept"
    if run.returncode == 0 and report == "FILE is not linearized":
        return "none"
    return report


def check_linearization(name, source, target, settings):
    """A linearized file stays linearized without errors (at its length), or
    is plainly not linearized any more; never linearized with errors."""
    before = linearization(source)
    if before != "kept":
        return
    after = linearization(target)
    assert after in ("kept", "none"), f"{name} {settings}: linearized with errors: {after}"
    if after == "kept":
        assert os.path.getsize(target) == os.path.getsize(source), f"{name} {settings}: kept at another length"
    if settings in KEEPS_LINEARIZATION.get(name, ()):
        assert after == "kept", f"{name} {settings}: no longer linearized"


def header_start(data):
    """Where qpdf counts positions from: the "%PDF-" header when it starts
    within the first 1024 bytes, else the file's start."""
    at = data.find(b"%PDF-", 0, 1028)
    return at if 0 <= at < 1024 else 0


def edited_objects(path):
    with pikepdf.open(path, password="u") as pdf:
        numbers = [pdf.Root.objgen[0]]
        prefs = pdf.Root.get("/ViewerPreferences")
        if prefs is not None and prefs.is_indirect:
            numbers.append(prefs.objgen[0])
        return numbers


def rewritten_streams(listing, numbers):
    """The object streams that hold edited objects."""
    return sorted({listing[n][1] for n in numbers if listing[n][0] == "stream"})


def stream_spans(path, data, listing, streams):
    """The spans of the object streams (header to "endobj") and of their
    /Length objects, which the edit writes anew as a whole."""
    spans = []
    base = header_start(data)
    with pikepdf.open(path, password="u") as pdf:
        for number in streams:
            offset = base + listing[number][1]
            length = pdf.get_object((number, 0)).stream_dict.Length
            start = data.index(b"stream", data.index(b">>", offset)) + 6
            start += 2 if data[start:start + 2] == b"\r\n" else 1
            spans.append((offset, data.index(b"endobj", start + int(length))))
            reference = re.search(rb"/Length\s+(\d+)\s+\d+\s+R", data[offset:start])
            if reference:
                at = base + listing[int(reference[1])][1]
                spans.append((at, data.index(b"endobj", at)))
    return spans


def normalised(data, path, numbers):
    """The bytes with the replaced objects' dictionaries, the rewritten object
    streams and every number that names a position blanked out."""
    listing = xref_listing(path)
    base = header_start(data)
    spans = [(base + listing[n][1], data.index(b"endobj", base + listing[n][1]))
             for n in numbers if listing[n][0] == "offset"]
    spans += stream_spans(path, data, listing, rewritten_streams(listing, numbers))
    for start, end in sorted(spans, reverse=True):
        data = data[:start] + b"<OBJECT>" + data[end:]
    # Names compare with their "#xx" escapes decoded, as readers take them.
    data = re.sub(rb"/[^\s/<>\[\]()%{}]+", lambda m: re.sub(rb"#([0-9A-Fa-f]{2})",
                                                         lambda e: bytes([int(e[1], 16)]), m[0]), data)
    # Cross-reference streams are encoded anew as a whole.
    data = re.sub(rb"\d+ \d+ obj\s*<<(?:(?!endobj).)*?/Type\s*/XRef(?:(?!endobj).)*?endobj", b"<XREF>", data, flags=re.S)
    data = re.sub(rb"\d{10} (\d{5} [nf])", rb"########## \1", data)
    data = re.sub(rb"(/XRefStm\s*)\d+", rb"\1#", data)
    data = re.sub(rb"(startxref\s+)\d+", rb"\1#", data)
    data = re.sub(rb"(/Prev\s*)\d+", rb"\1#", data)
    return data


def same_stream_objects(source, target):
    """Every object inside a rewritten object stream but the edited ones keeps
    its place (stream and index) and its value."""
    numbers = edited_objects(source)
    before, after = xref_listing(source), xref_listing(target)
    streams = rewritten_streams(before, numbers)
    assert {n: e for n, e in before.items() if e[0] == "stream"} == {n: e for n, e in after.items() if e[0] == "stream"}, \
        "objects moved between object streams or indexes"
    others = [n for n, e in before.items() if e[0] == "stream" and e[1] in streams and n not in numbers]
    with pikepdf.open(source, password="u") as old, pikepdf.open(target, password="u") as new:
        for n in others:
            assert old.get_object((n, 0)).unparse() == new.get_object((n, 0)).unparse(), f"object {n} changed"


def revision_cuts(data):
    """The file cut after each %%EOF line: its revisions, oldest first."""
    return [data[:m.end()] for m in re.finditer(rb"%%EOF(\r\n|\r|\n)?", data)]


def check_revisions(name, before, after, tmp):
    """Every revision of the edited file reads as well as the same revision
    of the source: each startxref still names its section."""
    old_cuts, new_cuts = revision_cuts(before), revision_cuts(after)
    assert len(old_cuts) == len(new_cuts), f"{name}: the revisions changed"
    for index, (old, new) in enumerate(zip(old_cuts, new_cuts)):
        paths = []
        for label, data in (("source", old), ("edited", new)):
            paths.append(os.path.join(tmp, f"{name}-cut{index}-{label}.pdf"))
            with open(paths[-1], "wb") as f:
                f.write(data)
        checks = [subprocess.run(["qpdf", "--password=u", "--check", p], capture_output=True) for p in paths]
        if checks[0].returncode not in (0, 3):
            continue  # this cut does not read in the source either (a linearized file's first part)
        assert checks[1].returncode in (0, 3), f"{name}: revision {index} no longer reads"
        new_warnings = qpdf_warnings(paths[1]) - qpdf_warnings(paths[0])
        assert not new_warnings, f"{name}: revision {index} has new qpdf warnings {new_warnings}"


def signature_verdicts(path, revision, tmp):
    """pdfsig's verdicts on the file's signatures, or on those of the file
    cut after the given revision (-1: the whole file)."""
    if revision >= 0:
        with open(path, "rb") as f:
            data = revision_cuts(f.read())[revision]
        path = os.path.join(tmp, "signed-revision.pdf")
        with open(path, "wb") as f:
            f.write(data)
    run = subprocess.run(["pdfsig", path], capture_output=True, text=True)
    return [line.strip() for line in run.stdout.splitlines() if "Signature Validation:" in line]


def check(name, source, settings, tmp):
    target = os.path.join(tmp, f"{name}-{''.join(map(str, settings))}.pdf")
    run = subprocess.run([DRIVER, source, target, *map(str, settings)])
    assert run.returncode == 0, f"{name} {settings}: driver exit {run.returncode}"

    new_warnings = qpdf_warnings(target) - qpdf_warnings(source)
    assert not new_warnings, f"{name} {settings}: new qpdf warnings {new_warnings}"

    mode, layout, direction = settings
    with pikepdf.open(target, password="u") as pdf:
        root = pdf.Root
        got = (root.get("/PageMode"), root.get("/PageLayout"), root.ViewerPreferences.get("/Direction"))
        got = tuple(None if v is None else str(v) for v in got)
        want = (MODES[mode], LAYOUTS[layout], DIRECTIONS[direction])
        assert got == want, f"{name} {settings}: read back {got}"

    with open(source, "rb") as f:
        before = f.read()
    with open(target, "rb") as f:
        after = f.read()
    assert normalised(before, source, edited_objects(source)) == normalised(after, target, edited_objects(target)), \
        f"{name} {settings}: bytes changed outside the edit"
    same_stream_objects(source, target)
    check_revisions(name, before, after, tmp)
    check_linearization(name, source, target, settings)


def main():
    warnings.filterwarnings("ignore", message="A password was provided")
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in FIXTURES.items():
            source = os.path.join(tmp, name + ".pdf")
            make(source)
            failed_before = failures
            for settings in SETTINGS:
                try:
                    check(name, source, settings, tmp)
                except AssertionError as error:
                    failures += 1
                    print("FAIL", error)
            print("ok  " if failures == failed_before else "FAIL", name)
        for name, make in UNEDITABLE.items():
            source = os.path.join(tmp, name + ".pdf")
            make(source)
            with open(source, "rb") as f:
                before = f.read()
            target = os.path.join(tmp, name + "-out.pdf")
            # A signed fixture is signed for real: pdfsig verifies it before
            # the edit and, the file refused, just the same after.
            revision = VERIFIED_SIGNATURES.get(name)
            verdicts = None if revision is None else signature_verdicts(source, revision, tmp)
            if verdicts is not None and verdicts != ["- Signature Validation: Signature is Valid."]:
                failures += 1
                print("FAIL", name, "is not signed as pdfsig sees it:", verdicts)
                continue
            run = subprocess.run([DRIVER, source, target, "1", "2", "2"], capture_output=True, text=True)
            with open(source, "rb") as f:
                untouched = f.read() == before
            if verdicts is not None and signature_verdicts(source, revision, tmp) != verdicts:
                untouched = False
            # The driver writes the refusal as "<Kind>: <text>".
            kind = REFUSAL_KINDS.get(name)
            if run.returncode != 2 or os.path.exists(target) or not untouched:
                failures += 1
                print("FAIL", name, "was edited: exit", run.returncode)
            elif kind is not None and not run.stderr.startswith(kind + ":"):
                failures += 1
                print("FAIL", name, "refused for another reason:", run.stderr.strip())
            else:
                print("ok  ", name)
    if failures:
        print(f"{failures} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
