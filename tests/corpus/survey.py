#!/usr/bin/python3
"""A survey of the view-settings editor on the output of real PDF producers.

Builds a broad corpus from every producer installed on this machine (the TeX
engines and dvipdfmx, LibreOffice, Ghostscript, cairo, Chromium, wkhtmltopdf,
WeasyPrint, pandoc, groff, enscript, a2ps, paps, mutool, qpdf, pikepdf, pdftk,
img2pdf, reportlab, pypdf, PyPDF2, PoDoFo, poppler, ocrmypdf), then rewrites
the files the way later tools do (object streams, linearization, encryption,
incremental updates as Acrobat writes them, signatures), runs the driver on
every file with three value combinations and checks each result with the
oracles of tests/scripts/test_pdf_corpus.py. A producer that is missing skips
its files with a note. Prints the numbers per producer and every refusal and
failure.

    survey.py <folder> [--only SUBSTRING] [--jobs N]

SANDREL_BUILD_DIR names the build folder (default: build in the source tree).
The producers are Debian packages: texlive-latex-base, texlive-luatex,
texlive-xetex, texlive-lang-japanese, texlive-fonts-recommended,
fonts-ipafont-mincho, libreoffice-writer-nogui, libreoffice-calc-nogui,
chromium, wkhtmltopdf, weasyprint, pandoc, groff, enscript, a2ps, paps,
ghostscript, python3-cairo, mupdf-tools, qpdf, python3-pikepdf, pdftk-java,
img2pdf, python3-reportlab, python3-pypdf2, libpodofo-utils, openssl,
poppler-utils, ocrmypdf. About 1 300 files; building and checking them takes
some eight minutes with four jobs.
"""

import argparse
import collections
import concurrent.futures
import re
import shutil
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "scripts"))
import make_corpus  # noqa: E402
from make_corpus import Corpus, have, have_module, run, last_startxref, append_update  # noqa: E402

LATEX = r"""\documentclass{article}
%(preamble)s
\begin{document}
\tableofcontents
\section{One}
Text with >> and /Pages in a document from %(engine)s.
\subsection{Inner}
More text.
\newpage
\section{Two}
The second page.
\end{document}
"""

JAPANESE = r"""\documentclass[%(option)s]{%(cls)s}
%(preamble)s
\begin{document}
\section{はじめに}
日本語の文書です。しおりも付きます。
\section{おわりに}
二つ目の節です。
\end{document}
"""

HTML = """<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>Sandrel survey</title></head>
<body><h1>Chapter one</h1><p>Text with &gt;&gt; and /Pages. 日本語の文です。</p>
<h2>Inner</h2><p>More.</p><h1 style="page-break-before: always">Chapter two</h1><p>Second page.</p></body></html>
"""

MARKDOWN = "# Chapter one\n\nText with >> and /Pages.\n\n## Inner\n\nMore.\n\n# Chapter two\n\nEnd.\n"


def tex(c, name, engine, source, *, runs=2, dvi=None, producer=None):
    """Runs a TeX engine twice (outlines need two runs) in a folder of its own;
    dvi names the driver that turns the DVI (or XDV) into PDF."""
    folder = c.folder / ("tex-" + name)
    folder.mkdir(exist_ok=True)
    (folder / "main.tex").write_text(source, encoding="utf-8")
    for _ in range(runs):
        subprocess.run([engine, "-interaction=batchmode", "-halt-on-error", "main.tex"], cwd=folder,
                       capture_output=True, timeout=240)
    out = folder / "main.pdf"
    if dvi:
        subprocess.run([*dvi, "-q", "-o", "main.pdf", "main.dvi"], cwd=folder, capture_output=True, timeout=120)
    if out.exists():
        shutil.copy(out, c.path(name))
    c.add(name, producer or engine)


def tex_cases(c):
    hyper = r"\usepackage[pdfpagemode=UseOutlines,pdfpagelayout=TwoColumnLeft,pdfdirection=R2L,pdfdisplaydoctitle]{hyperref}"
    for engine in ("pdflatex", "lualatex", "xelatex"):
        if not have(engine):
            c.skip(engine, "not installed")
            continue
        tex(c, engine + "-plain", engine, LATEX % dict(preamble="", engine=engine))
        tex(c, engine + "-hyperref", engine, LATEX % dict(preamble=hyper, engine=engine))
        tex(c, engine + "-hyperref-bare", engine, LATEX % dict(preamble=r"\usepackage{hyperref}", engine=engine))
    if have("pdflatex"):
        classic = r"\pdfobjcompresslevel=0 \pdfminorversion=4" + "\n" + hyper
        tex(c, "pdflatex-no-objstm", "pdflatex", LATEX % dict(preamble=classic, engine="pdflatex"))
        vp = (r"\pdfcatalog{/ViewerPreferences \the\pdflastobj\space 0 R /PageMode /UseThumbs}" + "\n")
        tex(c, "pdflatex-vp-object", "pdflatex", LATEX.replace(r"\begin{document}", r"\begin{document}"
            "\n" r"\immediate\pdfobj{<< /HideToolbar true /Direction /L2R >>}" "\n" + vp)
            % dict(preamble="", engine="pdflatex"))
        tex(c, "pdflatex-uncompressed", "pdflatex",
            LATEX % dict(preamble=r"\pdfcompresslevel=0 \pdfobjcompresslevel=2" + "\n" + hyper, engine="pdflatex"))
    if have("lualatex"):
        tex(c, "lualatex-ja", "lualatex", JAPANESE % dict(option="", cls="ltjsarticle", preamble=hyper))
    if have("xelatex"):
        tex(c, "xelatex-ja", "xelatex", JAPANESE % dict(option="", cls="article",
                                                        preamble=r"\usepackage{fontspec}\setmainfont{IPAMincho}"
                                                        + "\n" + hyper))
    for engine, cls in (("platex", "jarticle"), ("uplatex", "ujarticle")):
        if not have(engine) or not have("dvipdfmx"):
            c.skip(engine, "not installed")
            continue
        for suffix, preamble in (("", ""), ("-hyperref", hyper)):
            source = JAPANESE % dict(option="dvipdfmx", cls=cls, preamble=preamble)
            tex(c, engine + "-dvipdfmx" + suffix, engine, source, dvi=["dvipdfmx"], producer=engine + "+dvipdfmx")
        # dvipdfmx writing PDF 1.4 (no object streams) and without compression
        source = JAPANESE % dict(option="dvipdfmx", cls=cls, preamble=hyper)
        tex(c, engine + "-dvipdfmx-v4", engine, source, dvi=["dvipdfmx", "-V", "4"], producer=engine + "+dvipdfmx")
        tex(c, engine + "-dvipdfmx-z0", engine, source, dvi=["dvipdfmx", "-z", "0"], producer=engine + "+dvipdfmx")
    if have("latex") and have("dvips") and have("ps2pdf"):
        folder = c.folder / "tex-dvips"
        folder.mkdir(exist_ok=True)
        (folder / "main.tex").write_text(LATEX % dict(preamble=r"\usepackage[ps2pdf]{hyperref}", engine="dvips"))
        for _ in range(2):
            subprocess.run(["latex", "-interaction=batchmode", "main.tex"], cwd=folder, capture_output=True, timeout=120)
        subprocess.run(["dvips", "-q", "-o", "main.ps", "main.dvi"], cwd=folder, capture_output=True, timeout=120)
        subprocess.run(["ps2pdf", "main.ps", str(c.path("latex-dvips-ps2pdf"))], cwd=folder, capture_output=True,
                       timeout=120)
        c.add("latex-dvips-ps2pdf", "latex+dvips+ps2pdf")


def libreoffice_cases(c):
    if not have("soffice"):
        c.skip("libreoffice-*", "libreoffice not installed")
        return
    folder = c.folder / "lo"
    folder.mkdir(exist_ok=True)
    (folder / "doc.html").write_text(HTML, encoding="utf-8")
    (folder / "sheet.csv").write_text("a,b,c\n1,2,3\n日本,>>,/Pages\n", encoding="utf-8")
    profile = "-env:UserInstallation=file://" + str(folder / "profile")
    filters = {
        "lo-writer": 'pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}}',
        "lo-writer-pdfa1": 'pdf:writer_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"1"}}',
        "lo-writer-pdfa2": 'pdf:writer_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"2"}}',
        "lo-writer-pdf17": 'pdf:writer_pdf_Export:{"SelectPdfVersion":{"type":"long","value":"17"}}',
        "lo-writer-view": 'pdf:writer_pdf_Export:{"InitialView":{"type":"long","value":"1"},'
                          '"PageLayout":{"type":"long","value":"3"},"DisplayPDFDocumentTitle":'
                          '{"type":"boolean","value":"true"},"HideViewerToolbar":{"type":"boolean","value":"true"}}',
        "lo-writer-permissions": 'pdf:writer_pdf_Export:{"RestrictPermissions":{"type":"boolean","value":"true"},'
                                 '"PermissionPassword":{"type":"string","value":"o"}}',
    }
    for name, export in filters.items():
        out = folder / name
        out.mkdir(exist_ok=True)
        subprocess.run(["soffice", profile, "--headless", "--convert-to", export, "--outdir", str(out),
                        str(folder / "doc.html")], capture_output=True, timeout=180)
        if (out / "doc.pdf").exists():
            shutil.copy(out / "doc.pdf", c.path(name))
        c.add(name, "libreoffice")
    subprocess.run(["soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", str(folder),
                    str(folder / "sheet.csv")], capture_output=True, timeout=180)
    if (folder / "sheet.pdf").exists():
        shutil.copy(folder / "sheet.pdf", c.path("lo-calc"))
    c.add("lo-calc", "libreoffice")


def ghostscript_cases(c):
    if not have("gs"):
        c.skip("gs-*", "ghostscript not installed")
        return
    ps = c.folder / "gs-survey.ps"
    ps.write_text(make_corpus.POSTSCRIPT.format(marks=make_corpus.GS_MARKS["outlines"] + "\n"
                                                + make_corpus.GS_MARKS["viewerprefs"], pages=3))
    for level in ("1.4", "1.5", "1.7", "2.0"):
        name = "gs-" + level
        run("gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dCompatibilityLevel=" + level,
            "-sOutputFile=" + str(c.path(name)), ps)
        c.add(name, "ghostscript")
    run("gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dPDFA=2", "-dPDFACompatibilityPolicy=1",
        "-sColorConversionStrategy=RGB", "-sOutputFile=" + str(c.path("gs-pdfa2")), ps)
    c.add("gs-pdfa2", "ghostscript")
    run("gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dFastWebView",
        "-sOutputFile=" + str(c.path("gs-fastwebview")), ps)
    c.add("gs-fastwebview", "ghostscript", note="linearized")


def html_cases(c):
    folder = c.folder / "html"
    folder.mkdir(exist_ok=True)
    page = folder / "page.html"
    page.write_text(HTML, encoding="utf-8")
    if have("chromium"):
        for name, extra in (("chromium", []), ("chromium-tagged", ["--generate-pdf-document-outline"])):
            subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                            *extra, "--print-to-pdf=" + str(c.path(name)), page.as_uri()],
                           capture_output=True, timeout=120)
            c.add(name, "chromium")
    else:
        c.skip("chromium", "not installed")
    if have("wkhtmltopdf"):
        subprocess.run(["wkhtmltopdf", "-q", "--outline", str(page), str(c.path("wkhtmltopdf"))],
                       capture_output=True, timeout=120)
        c.add("wkhtmltopdf", "wkhtmltopdf")
    else:
        c.skip("wkhtmltopdf", "not installed")
    if have("weasyprint"):
        subprocess.run(["weasyprint", str(page), str(c.path("weasyprint"))], capture_output=True, timeout=120)
        c.add("weasyprint", "weasyprint")
    else:
        c.skip("weasyprint", "not installed")
    if have("pandoc"):
        md = folder / "doc.md"
        md.write_text(MARKDOWN)
        for engine in ("pdflatex", "lualatex", "xelatex", "wkhtmltopdf", "weasyprint"):
            if have(engine):
                name = "pandoc-" + engine
                subprocess.run(["pandoc", str(md), "--toc", "--pdf-engine=" + engine, "-o", str(c.path(name))],
                               cwd=folder, capture_output=True, timeout=240)
                c.add(name, "pandoc")
    else:
        c.skip("pandoc", "not installed")


def text_cases(c):
    folder = c.folder / "text"
    folder.mkdir(exist_ok=True)
    text = folder / "doc.txt"
    text.write_text("Text with >> and /Pages\n" * 80)
    if have("enscript") and have("ps2pdf"):
        subprocess.run(["enscript", "-q", "-o", str(folder / "enscript.ps"), str(text)], timeout=60)
        run("ps2pdf", folder / "enscript.ps", c.path("enscript-ps2pdf"))
        c.add("enscript-ps2pdf", "enscript+ps2pdf")
    if have("a2ps") and have("ps2pdf"):
        subprocess.run(["a2ps", "-q", "-o", str(folder / "a2ps.ps"), str(text)], capture_output=True, timeout=60)
        run("ps2pdf", folder / "a2ps.ps", c.path("a2ps-ps2pdf"))
        c.add("a2ps-ps2pdf", "a2ps+ps2pdf")
    if have("paps"):
        ja = folder / "ja.txt"
        ja.write_text("日本語のテキストです。\n" * 40, encoding="utf-8")
        with open(folder / "paps.ps", "wb") as out:
            subprocess.run(["paps", str(ja)], stdout=out, stderr=subprocess.DEVNULL, timeout=60)
        run("ps2pdf", folder / "paps.ps", c.path("paps-ps2pdf"))
        c.add("paps-ps2pdf", "paps+ps2pdf")
    if have("groff"):
        ms = folder / "doc.ms"
        ms.write_text(".TL\nSurvey\n.NH\nFirst\n.PP\nText.\n.bp\n.NH\nSecond\n.PP\nMore.\n")
        with open(c.path("groff-pdf"), "wb") as out:
            subprocess.run(["groff", "-ms", "-Tpdf", str(ms)], stdout=out, timeout=60)
        c.add("groff-pdf", "groff")
        with open(folder / "groff.ps", "wb") as out:
            subprocess.run(["groff", "-ms", "-Tps", str(ms)], stdout=out, timeout=60)
        run("ps2pdf", folder / "groff.ps", c.path("groff-ps2pdf"))
        c.add("groff-ps2pdf", "groff+ps2pdf")


def library_cases(c):
    if have_module("cairo"):
        import cairo
        for version in ("1_4", "1_5", "1_6", "1_7"):
            if not hasattr(cairo.PDFVersion, "VERSION_" + version):
                continue
            name = "cairo-" + version.replace("_", ".")
            surface = cairo.PDFSurface(str(c.path(name)), 595, 842)
            surface.restrict_to_version(getattr(cairo.PDFVersion, "VERSION_" + version))
            ctx = cairo.Context(surface)
            for i in range(2):
                ctx.move_to(72, 72)
                ctx.show_text("Page %d 日本語" % (i + 1))
                surface.add_outline(cairo.PDF_OUTLINE_ROOT, "Chapter %d" % (i + 1), "page=%d" % (i + 1), 0)
                ctx.show_page()
            surface.finish()
            c.add(name, "cairo")
    if have_module("reportlab"):
        make_corpus.reportlab_cases(c)
    if have_module("img2pdf"):
        make_corpus.img2pdf_cases(c)
    if have_module("PyPDF2") and "lo-writer" in names(c):
        import PyPDF2
        reader = PyPDF2.PdfReader(str(c.path("lo-writer")))
        writer = PyPDF2.PdfWriter()
        for page in reader.pages:
            writer.add_page(page)
        writer.add_outline_item("Start", 0)
        writer.page_mode = "/UseOutlines"
        with open(c.path("pypdf2"), "wb") as out:
            writer.write(out)
        c.add("pypdf2", "PyPDF2")


def names(c):
    return {m.name for m in c.made}


def tool_cases(c, sources):
    """The later tools run on the producers' files."""
    for source in sources:
        base = source.name
        if have("mutool"):
            for flag, args in (("clean", ["-gg"]), ("z", ["-gz"]), ("l", ["-l"]), ("d", ["-d"])):
                name = "mutool-%s-%s" % (flag, base)
                try:
                    run("mutool", "clean", *args, source.path, c.path(name))
                    c.add(name, "mutool clean", note=origin(source))
                except subprocess.CalledProcessError as error:
                    c.skip(name, error.stderr.decode(errors="replace")[-200:])
        if have("qpdf"):
            for flag, args in (("objstm", ["--object-streams=generate"]), ("lin", ["--linearize"]),
                               ("lin-objstm", ["--linearize", "--object-streams=generate"]),
                               ("qdf", ["--qdf"]), ("nl", ["--newline-before-endstream"]),
                               ("aes", ["--encrypt", "", "o", "256", "--"]),
                               ("aes-objstm", ["--encrypt", "", "o", "256", "--", "--object-streams=generate"])):
                name = "qpdf-%s-%s" % (flag, base)
                result = subprocess.run(["qpdf", *args, str(source.path), str(c.path(name))],
                                        capture_output=True, timeout=120)
                if result.returncode in (0, 3):
                    c.add(name, "qpdf " + flag, note=origin(source))
        if have_module("pikepdf"):
            import pikepdf
            for flag, options in (("gen", dict(object_stream_mode=pikepdf.ObjectStreamMode.generate)),
                                  ("lin", dict(linearize=True, object_stream_mode=pikepdf.ObjectStreamMode.generate))):
                name = "pikepdf-%s-%s" % (flag, base)
                try:
                    with pikepdf.open(source.path) as pdf:
                        pdf.save(c.path(name), **options)
                    c.add(name, "pikepdf " + flag, note=origin(source))
                except Exception as error:  # noqa: BLE001 - pikepdf's own error types
                    c.skip(name, str(error))
        if have("pdftk"):
            name = "pdftk-" + base
            if subprocess.run(["pdftk", str(source.path), "cat", "output", str(c.path(name))],
                              capture_output=True, timeout=120).returncode == 0:
                c.add(name, "pdftk", note=origin(source))
        if have("pdftocairo"):
            name = "pdftocairo-" + base
            subprocess.run(["pdftocairo", "-pdf", str(source.path), str(c.path(name))],
                           capture_output=True, timeout=120)
            c.add(name, "pdftocairo", note=origin(source))


def acrobat_update(data, root, text, size, *, blank=b"\r\n", new_stream=True, extra=None):
    """An incremental update as Acrobat writes it on an object-stream file:
    the new catalog (and extra objects) inside a new object stream, and a
    cross-reference stream whose /Prev and the final startxref name the
    blank bytes just before the stream's header."""
    out = bytearray(data if data.endswith((b"\n", b"\r")) else data + b"\n")
    objects = [(root, text)] + list((extra or {}).items())
    entries = {}
    if new_stream:
        stream_number = size
        size += 1
        head, body = b"", b""
        for index, (number, value) in enumerate(objects):
            head += b"%d %d " % (number, len(body))
            body += value + b"\n"
            entries[number] = (2, stream_number, index)
        packed = zlib.compress(head + body)
        entries[stream_number] = (1, len(out), 0)
        out += (b"%d 0 obj\n<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>stream\n"
                % (stream_number, len(objects), len(head), len(packed)) + packed + b"\nendstream\nendobj\n")
    else:
        for number, value in objects:
            entries[number] = (1, len(out), 0)
            out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    out += blank
    at = len(out)
    section = make_corpus.xref_stream_section(at, entries, size, root, widths=(1, 4, 2), predictor=12,
                                              prev=last_startxref(data))
    start = len(blank)
    # startxref and /Prev name the first blank byte, as Acrobat's do
    section = section[:section.rindex(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % (at - start)
    return bytes(out + section), at - start


def origin(made):
    """The first producer of a file that later tools rewrote."""
    return made.note if made.note.startswith("from ") else "from " + made.producer


def hybrid_update(data, root, text, size):
    """An update as a hybrid section (as Acrobat and Word write them for
    older readers): the new catalog inside a new object stream that only the
    cross-reference stream named by /XRefStm lists; the classic table lists
    the object stream and marks the catalog free."""
    out = bytearray(data if data.endswith((b"\n", b"\r")) else data + b"\n")
    stream_number, xref_number = size, size + 1
    head = b"%d 0 " % root
    stream_at = len(out)
    out += (b"%d 0 obj\n<</Type/ObjStm/N 1/First %d/Length %d>>stream\n" % (stream_number, len(head),
                                                                          len(head + text) + 1)
            + head + text + b"\n\nendstream\nendobj\n")
    xref_at = len(out)
    rows = {root: (2, stream_number, 0)}
    section = make_corpus.xref_stream_section(xref_at, rows, xref_number, root, predictor=12)
    out += section[:section.rindex(b"startxref")]
    table_at = len(out)
    out += b"xref\n%d 1\n0000000000 00001 f \n%d 2\n%010d 00000 n \n%010d 00000 n \n" % (
        root, stream_number, stream_at, xref_at)
    out += b"trailer\n<</Size %d/Root %d 0 R/Prev %d/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 2, root, last_startxref(data), xref_at, table_at)
    return bytes(out)


def update_cases(c, sources):
    """Revisions on top of the producers' files: a classic update, a stream
    update, and two Acrobat-like updates in a row."""
    if not have_module("pikepdf"):
        return
    import pikepdf
    for source in sources:
        data = source.path.read_bytes()
        if subprocess.run(["qpdf", "--check", str(source.path)], capture_output=True, timeout=60).returncode:
            continue  # a damaged source would give a damaged update
        try:
            with pikepdf.open(source.path) as pdf:
                if pdf.is_encrypted:
                    continue
                root = pdf.Root.objgen[0]
                text = pdf.Root.unparse(resolved=True)
                size = int(pdf.trailer.Size)
                streams = b"/XRef" in data
        except Exception:  # noqa: BLE001 - pikepdf's own error types
            continue
        text = re.sub(rb"/PageMode\s*/[A-Za-z]+", b"", text)[:-2] + b"/PageMode/UseOutlines/Sandrel(updated)>>"
        name = "upd-classic-" + source.name
        c.path(name).write_bytes(append_update(data, {root: text}, root, size))
        c.add(name, "classic update", note=origin(source))
        if not streams:
            hybrid = hybrid_update(data, root, text, size)
            name = "upd-hybrid-" + source.name
            c.path(name).write_bytes(hybrid)
            c.add(name, "hybrid update", note=origin(source))
            continue
        once, _ = acrobat_update(data, root, text, size)
        name = "upd-acrobat-" + source.name
        c.path(name).write_bytes(once)
        c.add(name, "Acrobat-like update", note=origin(source))
        info = b"<</Producer(second revision)>>"
        twice, _ = acrobat_update(once, root, text.replace(b"(updated)", b"(again)"), size + 3,
                                  blank=b" \n", new_stream=False, extra={size + 2: info})
        name = "upd-acrobat2-" + source.name
        c.path(name).write_bytes(twice)
        c.add(name, "two Acrobat-like updates", note=origin(source))


def signed_cases(c, sources):
    """Signed files: PoDoFo appends a signature as an incremental update."""
    if not have("podofosign") or not have("openssl"):
        c.skip("signed-*", "podofosign or openssl not installed")
        return
    key, cert = c.folder / "key.pem", c.folder / "cert.pem"
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "30",
        "-subj", "/CN=Sandrel survey")
    for source in sources:
        name = "signed-" + source.name
        result = subprocess.run(["podofosign", "-in", str(source.path), "-out", str(c.path(name)), "-cert", str(cert),
                                 "-pkey", str(key)], capture_output=True, timeout=60)
        if result.returncode == 0:
            c.add(name, "podofosign", "edit-or-refuse", origin(source))


def ocrmypdf_cases(c):
    if not have("ocrmypdf") or not have("gs"):
        c.skip("ocrmypdf-*", "not installed")
        return
    folder = c.folder / "ocr"
    folder.mkdir(exist_ok=True)
    (folder / "page.ps").write_text("%!PS\n<< /PageSize [216 72] >> setpagedevice\n"
                                    "/Helvetica findfont 24 scalefont setfont 12 30 moveto (Scanned) show showpage\n")
    run("gs", "-q", "-sDEVICE=pnggray", "-r150", "-dNOPAUSE", "-dBATCH", "-sOutputFile=" + str(folder / "page.png"),
        folder / "page.ps")
    for name, args in (("ocrmypdf", ["--output-type", "pdf"]), ("ocrmypdf-pdfa", ["--output-type", "pdfa"]),
                       ("ocrmypdf-o3", ["--output-type", "pdf", "--optimize", "3"])):
        subprocess.run(["ocrmypdf", "-q", "--image-dpi", "150", *args, str(folder / "page.png"), str(c.path(name))],
                       capture_output=True, timeout=240)
        c.add(name, "ocrmypdf")


def build(folder):
    c = Corpus(folder)
    for maker in (tex_cases, libreoffice_cases, ghostscript_cases, html_cases, text_cases, library_cases,
                  ocrmypdf_cases):
        make_corpus.guarded(c, maker)
    if have("podofotxt2pdf"):
        make_corpus.guarded(c, make_corpus.podofo_cases, c.path("gs-1.4"))
    producers = list(c.made)
    # the later tools run on one file of each producer
    seen, sources = set(), []
    for made in producers:
        if made.producer not in seen and "encrypted" not in made.name:
            seen.add(made.producer)
            sources.append(made)
    make_corpus.guarded(c, tool_cases, sources)
    make_corpus.guarded(c, update_cases, [m for m in c.made if not m.name.startswith(("mutool-d", "qpdf-qdf",
                                                                                       "qpdf-aes", "upd-"))])
    make_corpus.guarded(c, signed_cases, sources[:8])
    return c


def print_table(title, table):
    """One line per group and the total: files, files with cross-reference
    streams (or hybrid tables), and how many were edited and verified,
    refused, known failures and failures."""
    heading = "%-28s %5s %5s %7s %7s %5s %5s"
    line = "%-28s %5d %5d %7d %7d %5d %5d"
    print(heading % (title, "files", "xrefs", "edited", "refused", "known", "FAIL"))
    total = collections.Counter()
    for group in sorted(table):
        row = table[group]
        total.update(row)
        print(line % (group, row["files"], row["streams"], row["edited"], row["refused"], row["known"], row["FAIL"]))
    print(line % ("total", total["files"], total["streams"], total["edited"], total["refused"], total["known"],
                  total["FAIL"]))
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--only")
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    import warnings
    warnings.filterwarnings("ignore", message="A password was provided")
    import test_pdf_corpus as oracle
    if not oracle.DRIVER.exists():
        print("driver not built: %s" % oracle.DRIVER)
        return 1
    corpus = build(args.folder)
    for name, reason in corpus.skipped:
        print("note: skipped %s: %s" % (name, reason.strip()[:160]))
    files = [m for m in corpus.made if not args.only or args.only in m.name]
    with tempfile.TemporaryDirectory(prefix="sandrel-survey-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda m: oracle.run_case(m, corpus.made.index(m), Path(work)), files))
    by_origin = collections.defaultdict(collections.Counter)
    by_producer = collections.defaultdict(collections.Counter)
    lines = []
    for made, expect, why, outcomes in results:
        kinds = {o[1] for o in outcomes}
        verdict = ("FAIL" if "FAIL" in kinds else "known" if "known" in kinds else
                   "refused" if "refused" in kinds else "edited")
        streams = b"/XRef" in made.path.read_bytes()
        for row in (by_origin[origin(made)[len("from "):]], by_producer[made.producer]):
            row["files"] += 1
            row[verdict] += 1
            row["streams"] += streams
        if verdict != "edited":
            detail = "; ".join(sorted({"%s %s" % (o[1], o[2]) for o in outcomes if o[1] != "edited"}))
            lines.append("%-7s %-50s %-s (%s%s)" % (verdict, made.name, detail[:300], expect,
                                                     ": " + why if why else ""))
    print_table("first producer", by_origin)
    print()
    total = print_table("last producer or change", by_producer)
    for line in sorted(lines):
        print(line)
    return 1 if total["FAIL"] else 0


if __name__ == "__main__":
    sys.exit(main())
