#!/usr/bin/env bash
# Makes the PDF files in this folder once, with the producers that write
# object streams by default and that the test machine does not install:
# pdfTeX, LuaTeX, dvipdfmx behind pLaTeX and upLaTeX (TeX Live, Debian
# packages texlive-latex-base, texlive-luatex, texlive-lang-japanese) and
# ocrmypdf (with Ghostscript for its input page). The files are kept in the
# repository; run this again only to make them anew.
#   bash tests/data/pdf/make_fixtures.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Twice, so that the outlines and references are complete.
latex_twice() { "$@" -interaction=batchmode main.tex >/dev/null && "$@" -interaction=batchmode main.tex >/dev/null; }

# pdfTeX: catalog and viewer preferences (inline) in an object stream.
cat >main.tex <<'TEX'
\documentclass{article}
\usepackage[pdfpagemode=UseOutlines,pdfpagelayout=OneColumn,pdfdirection=L2R]{hyperref}
\begin{document}
\section{One}
Hello from pdf\TeX.
\end{document}
TEX
latex_twice pdflatex && cp main.pdf "$here/pdftex.pdf"

# pdfTeX: the viewer preferences an object of their own, in the catalog's
# object stream, and no settings in the catalog.
cat >main.tex <<'TEX'
\documentclass{article}
\begin{document}
\immediate\pdfobj{<< /HideToolbar true /Direction /R2L >>}
\pdfcatalog{/ViewerPreferences \the\pdflastobj\space 0 R}
Viewer preferences as an object of their own.
\end{document}
TEX
latex_twice pdflatex && cp main.pdf "$here/pdftex_preferences_object.pdf"

# LuaTeX.
cat >main.tex <<'TEX'
\documentclass{article}
\usepackage[pdfpagelayout=TwoColumnLeft]{hyperref}
\begin{document}
\section{One}
Hello from Lua\TeX.
\end{document}
TEX
latex_twice lualatex && cp main.pdf "$here/lualatex.pdf"

# pLaTeX and upLaTeX through dvipdfmx, Japanese text with the default fonts.
cat >main.tex <<'TEX'
\documentclass[dvipdfmx]{jarticle}
\usepackage[pdfpagemode=UseThumbs,pdfdirection=R2L]{hyperref}
\begin{document}
\section{はじめに}
縦書きではない日本語の文書です。
\end{document}
TEX
latex_twice platex && dvipdfmx -q -o "$here/platex_dvipdfmx.pdf" main.dvi
sed -i 's/{jarticle}/{ujarticle}/' main.tex
latex_twice uplatex && dvipdfmx -q -o "$here/uplatex_dvipdfmx.pdf" main.dvi

# ocrmypdf: a scanned page (rendered by Ghostscript) with its text layer.
cat >page.ps <<'PS'
%!PS
<< /PageSize [216 72] >> setpagedevice
/Helvetica findfont 24 scalefont setfont 12 30 moveto (Scanned text) show showpage
PS
gs -q -sDEVICE=pnggray -r150 -dNOPAUSE -dBATCH -sOutputFile=page.png page.ps
ocrmypdf -q --image-dpi 150 --output-type pdf page.png "$here/ocrmypdf.pdf"
ls -l "$here"/*.pdf

# A linearized file whose first-page cross-reference stream lists the objects
# behind it: LibreOffice Writer's export of an HTML page, copied by PyPDF2
# with an outline, linearized with object streams by pikepdf. With every value
# cleared the catalog shrinks by one byte and the stream grows by one, so the
# file keeps its stated length; made again with one blank more in the catalog,
# the stream must not take that byte back. Which bytes flip depends on the
# exact offsets: a file made anew may not show it (check that the editor
# before the mend refuses it with every value cleared, or keep the old one).
# Needs libreoffice-writer-nogui, python3-pypdf2 and python3-pikepdf.
if command -v soffice >/dev/null; then
    cat >page.html <<'HTML'
<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>Sandrel survey</title></head>
<body><h1>Chapter one</h1><p>Text with &gt;&gt; and /Pages. 日本語の文です。</p>
<h2>Inner</h2><p>More.</p><h1 style="page-break-before: always">Chapter two</h1><p>Second page.</p></body></html>
HTML
    soffice -env:UserInstallation=file://"$work"/profile --headless --convert-to \
        'pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}}' page.html >/dev/null
    /usr/bin/python3 - <<'PY'
import PyPDF2, pikepdf
reader = PyPDF2.PdfReader("page.pdf")
writer = PyPDF2.PdfWriter()
for page in reader.pages:
    writer.add_page(page)
writer.add_outline_item("Start", 0)
writer.page_mode = "/UseOutlines"
with open("copied.pdf", "wb") as out:
    writer.write(out)
with pikepdf.open("copied.pdf") as pdf:
    pdf.save("linearized.pdf", linearize=True, object_stream_mode=pikepdf.ObjectStreamMode.generate)
PY
    cp linearized.pdf "$here/linearized_stream_shrinks.pdf"
fi
