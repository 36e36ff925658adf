"""Edits every fixture with several settings through the command-line driver
and checks the result with independent tools: qpdf --check reports nothing
the input did not have, a linearized input stays linearized without errors
or is plainly not linearized (qpdf --check-linearization), or is refused
where no edit can keep it so, pikepdf reads back exactly the three values
set, and
every byte outside the replaced dictionaries, the rewritten object streams
and the rewritten numbers is unchanged, and every other object inside a
rewritten object stream keeps its place and value."""

import multiprocessing
import os
import re
import subprocess
import sys
import tempfile
import warnings

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_fixtures import (FIXTURES, KEEPS_LINEARIZATION, REFUSAL_KINDS, REFUSED_WITH, UNEDITABLE,  # noqa: E402
                          VERIFIED_SIGNATURES)

DRIVER = os.path.join(os.environ["SANDREL_BUILD_DIR"], "tests", "pdf_view_settings")
MODES = [None, "/UseOutlines", "/UseThumbs"]
LAYOUTS = [None, "/SinglePage", "/TwoPageLeft", "/TwoPageRight", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight"]
DIRECTIONS = [None, "/L2R", "/R2L"]
SETTINGS = [(0, 0, 0), (1, 2, 2), (2, 6, 1), (1, 4, 0), (0, 3, 2)]


class Check:
    """What qpdf --check says of a file: its exit status, its output and its
    warnings. Warnings name the file and offsets, which the edit moves, and
    the length qpdf finds for a stream whose indirect /Length it does not
    read: those are blanked. With listing=True the same qpdf run also lists
    the cross-reference data (see parse_xref_listing), saving a start of qpdf."""

    def __init__(self, path, listing=False):
        run = subprocess.run(["qpdf", "--password=u", "--check", *(["--show-xref"] if listing else []), path],
                             capture_output=True, text=True)
        self.path, self.status, self.output = path, run.returncode, run.stdout + run.stderr
        self.readable = run.returncode in (0, 3)
        self.lines = {re.sub(r"(offset|recovered stream length:) \d+", r"\1 N", line.replace(path, "FILE"))
                      for line in self.output.splitlines() if "WARNING" in line or "error" in line.lower()}
        if listing:
            assert self.readable, f"qpdf --check --show-xref {path} failed:\n{self.output}"
            self.listing = parse_xref_listing(run.stdout)

    def warnings(self):
        assert self.readable, f"qpdf --check {self.path} failed:\n{self.output}"
        return self.lines


def parse_xref_listing(output):
    """Object number -> ("offset", offset) of the live copy, or ("stream",
    object stream, index) for one inside an object stream, as qpdf reads it."""
    listing = {}
    for m in re.finditer(r"^(\d+)/\d+: (?:uncompressed; offset = (\d+)|compressed; stream = (\d+), index = (\d+))",
                         output, re.M):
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


def check_linearization(source, target, settings):
    """A linearized file stays linearized without errors (at its length), or
    is plainly not linearized any more; never linearized with errors."""
    name = source.name
    if source.linearization != "kept":
        return
    after = linearization(target)
    assert after in ("kept", "none"), f"{name} {settings}: linearized with errors: {after}"
    if after == "kept":
        assert os.path.getsize(target) == len(source.data), f"{name} {settings}: kept at another length"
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


def normalised(data, path, listing, numbers):
    """The bytes with the replaced objects' dictionaries, the rewritten object
    streams and every number that names a position blanked out."""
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


def revision_cuts(data):
    """The file cut after each %%EOF line: its revisions, oldest first."""
    return [data[:m.end()] for m in re.finditer(rb"%%EOF(\r\n|\r|\n)?", data)]


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


class Source:
    """A fixture and what the oracles say of it, found once for every
    setting it is edited with."""

    def __init__(self, name, path, tmp):
        self.name, self.path, self.tmp = name, path, tmp
        with open(path, "rb") as f:
            self.data = f.read()
        check = Check(path, listing=True)
        self.warnings = check.warnings()
        self.linearization = linearization(path)
        self.listing = check.listing
        self.numbers = edited_objects(path)
        self.normalised = normalised(self.data, path, self.listing, self.numbers)
        self.streams = rewritten_streams(self.listing, self.numbers)
        # qpdf --check of each revision; a cut that does not read in the
        # source either (a linearized file's first part) is None.
        self.cuts = []
        for index, cut in enumerate(revision_cuts(self.data)):
            check = Check(write_file(os.path.join(tmp, f"{name}-cut{index}-source.pdf"), cut))
            self.cuts.append(check.lines if check.readable else None)


def same_stream_objects(source, target, after):
    """Every object inside a rewritten object stream but the edited ones keeps
    its place (stream and index) and its value."""
    before = source.listing
    assert {n: e for n, e in before.items() if e[0] == "stream"} == {n: e for n, e in after.items() if e[0] == "stream"}, \
        "objects moved between object streams or indexes"
    others = [n for n, e in before.items() if e[0] == "stream" and e[1] in source.streams and n not in source.numbers]
    with pikepdf.open(source.path, password="u") as old, pikepdf.open(target, password="u") as new:
        for n in others:
            assert old.get_object((n, 0)).unparse() == new.get_object((n, 0)).unparse(), f"object {n} changed"


def check_revisions(source, after):
    """Every revision of the edited file reads as well as the same revision
    of the source: each startxref still names its section."""
    new_cuts = revision_cuts(after)
    assert len(source.cuts) == len(new_cuts), f"{source.name}: the revisions changed"
    for index, (old, new) in enumerate(zip(source.cuts, new_cuts)):
        if old is None:
            continue  # this cut does not read in the source either
        check = Check(write_file(os.path.join(source.tmp, f"{source.name}-cut{index}-edited.pdf"), new))
        assert check.readable, f"{source.name}: revision {index} no longer reads"
        new_warnings = check.warnings() - old
        assert not new_warnings, f"{source.name}: revision {index} has new qpdf warnings {new_warnings}"


def signature_verdicts(path, revision, tmp):
    """pdfsig's verdicts on the file's signatures, or on those of the file
    cut after the given revision (-1: the whole file)."""
    if revision >= 0:
        with open(path, "rb") as f:
            data = revision_cuts(f.read())[revision]
        path = write_file(os.path.join(tmp, os.path.basename(path) + f"-revision{revision}.pdf"), data)
    run = subprocess.run(["pdfsig", path], capture_output=True, text=True)
    return [line.strip() for line in run.stdout.splitlines() if "Signature Validation:" in line]


def check(source, settings):
    name = source.name
    target = os.path.join(source.tmp, f"{name}-{''.join(map(str, settings))}.pdf")
    run = subprocess.run([DRIVER, source.path, target, *map(str, settings)], capture_output=True, text=True)
    refused, kind = REFUSED_WITH.get(name, ((), None))
    if settings in refused:
        with open(source.path, "rb") as f:
            untouched = f.read() == source.data
        assert run.returncode == 2 and not os.path.exists(target) and untouched, \
            f"{name} {settings}: edited (exit {run.returncode})"
        assert run.stderr.startswith(kind + ":"), f"{name} {settings}: refused for another reason: {run.stderr}"
        return
    assert run.returncode == 0, f"{name} {settings}: driver exit {run.returncode}: {run.stderr.strip()}"

    target_check = Check(target, listing=True)
    new_warnings = target_check.warnings() - source.warnings
    assert not new_warnings, f"{name} {settings}: new qpdf warnings {new_warnings}"

    mode, layout, direction = settings
    with pikepdf.open(target, password="u") as pdf:
        root = pdf.Root
        got = (root.get("/PageMode"), root.get("/PageLayout"), root.ViewerPreferences.get("/Direction"))
        got = tuple(None if v is None else str(v) for v in got)
        want = (MODES[mode], LAYOUTS[layout], DIRECTIONS[direction])
        assert got == want, f"{name} {settings}: read back {got}"

    with open(target, "rb") as f:
        after = f.read()
    listing = target_check.listing
    assert source.normalised == normalised(after, target, listing, edited_objects(target)), \
        f"{name} {settings}: bytes changed outside the edit"
    same_stream_objects(source, target, listing)
    check_revisions(source, after)
    check_linearization(source, target, settings)


def check_editable(name, tmp):
    """Edits one fixture with every setting: its report lines and failures."""
    source_path = os.path.join(tmp, name + ".pdf")
    FIXTURES[name](source_path)
    try:
        source = Source(name, source_path, tmp)
    except AssertionError as error:
        return [f"FAIL {name}: reading the source: {error}", "FAIL " + name], 1
    lines, failures = [], 0
    for settings in SETTINGS:
        try:
            check(source, settings)
        except AssertionError as error:
            failures += 1
            lines.append(f"FAIL {error}")
    lines.append(("FAIL " if failures else "ok  ") + name)
    return lines, failures


def check_uneditable(name, tmp):
    """The driver refuses the fixture and leaves it as it was."""
    source = os.path.join(tmp, name + ".pdf")
    UNEDITABLE[name](source)
    with open(source, "rb") as f:
        before = f.read()
    target = os.path.join(tmp, name + "-out.pdf")
    # A signed fixture is signed for real: pdfsig verifies it before the edit
    # and, the file refused, just the same after.
    revision = VERIFIED_SIGNATURES.get(name)
    verdicts = None if revision is None else signature_verdicts(source, revision, tmp)
    if verdicts is not None and verdicts != ["- Signature Validation: Signature is Valid."]:
        return [f"FAIL {name} is not signed as pdfsig sees it: {verdicts}"], 1
    run = subprocess.run([DRIVER, source, target, "1", "2", "2"], capture_output=True, text=True)
    with open(source, "rb") as f:
        untouched = f.read() == before
    if verdicts is not None and signature_verdicts(source, revision, tmp) != verdicts:
        untouched = False
    # The driver writes the refusal as "<Kind>: <text>".
    kind = REFUSAL_KINDS.get(name)
    if run.returncode != 2 or os.path.exists(target) or not untouched:
        return [f"FAIL {name} was edited: exit {run.returncode}"], 1
    if kind is not None and not run.stderr.startswith(kind + ":"):
        return [f"FAIL {name} refused for another reason: {run.stderr.strip()}"], 1
    return ["ok  " + name], 0


def check_fixture(job):
    check_one, name, tmp = job
    warnings.filterwarnings("ignore", message="A password was provided")
    return check_one(name, tmp)


def main():
    # Each fixture is checked in a process of its own, as many at once as
    # there are processors to run them.
    with tempfile.TemporaryDirectory() as tmp:
        jobs = [(check_editable, name, tmp) for name in FIXTURES] + [(check_uneditable, name, tmp) for name in UNEDITABLE]
        with multiprocessing.Pool(len(os.sched_getaffinity(0))) as pool:
            results = pool.map(check_fixture, jobs, chunksize=1)
    failures = 0
    for lines, failed in results:
        print("\n".join(lines))
        failures += failed
    if failures:
        print(f"{failures} failures")
        sys.exit(1)


if __name__ == "__main__":
    main()
