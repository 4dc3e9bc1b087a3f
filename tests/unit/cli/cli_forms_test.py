#!/usr/bin/env python3
# quillmark-cli's forms for programs read back by Python: info's JSON, CSV and text forms (json and
# csv modules), every text value compared with exiftool's reading of the same file (the corpus and
# a made file holding a tab, a line break, a backslash, UTF-8 EXIF text, Latin-1 EXIF text and
# Slovenian XMP text); the export's CSV table against its text table, and the page's links.
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

SKIP = 77  # ctest's SKIP_RETURN_CODE

# English names of the EXIF rows whose values are the file's ASCII text unchanged, and the tag
# exiftool reads them as. Numbers, rationals and the tags with a meaning are formatted by the
# program itself and are left out.
EXIF_TEXT_TAGS = {
    "Document name": "DocumentName", "Description": "ImageDescription", "Make": "Make", "Model": "Model",
    "Software": "Software", "Datetime": "ModifyDate", "Artist": "Artist", "Computer": "HostComputer",
    "Copyright": "Copyright", "Spectral sensitivity": "SpectralSensitivity",
    "Datetime original": "DateTimeOriginal", "Datetime digitized": "CreateDate",
    "Related audio file": "RelatedSoundFile", "Unique image ID": "ImageUniqueID",
    "GPS satellites": "GPSSatellites", "Geodetic survey data used": "GPSMapDatum", "GPS date": "GPSDateStamp",
}
EXIF_GROUPS = ("IFD0", "ExifIFD", "GPS")
# XMP values that exiftool converts: rationals become numbers, ISO 8601 dates EXIF's "Y:M:D h:m:s".
RATIONAL = re.compile(r"^-?\d+/\d+$")
ISO_DATE = re.compile(r"^(\d{4}-\d{2}-\d{2})(T?)")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def corpus_dir(source, build):
    for candidate in (os.environ.get("QM_CORPUS_DIR", ""), os.path.join(source, "..", "shared", "corpus"),
                      os.path.join(build, "stand-in-corpus")):
        if candidate and os.path.isdir(candidate):
            return candidate
    return ""


def corpus_files(corpus):
    files = []
    for folder, _, names in os.walk(corpus):
        files += [os.path.join(folder, n) for n in sorted(names) if n.lower().endswith((".jpg", ".jpeg"))]
    return sorted(files)


def make_fixture(scratch):
    """A small JPEG with the hard texts in EXIF, XMP and the comment, and one with Latin-1 EXIF text."""
    made = os.path.join(scratch, "texts.jpg")
    latin = os.path.join(scratch, "latin.jpg")
    for path in (made, latin):
        if run(["convert", "-size", "16x16", "xc:#808080", path]).returncode != 0:
            return None, None
    written = run(["exiftool", "-q", "-overwrite_original",
                   "-Artist=Žiga Čeh", "-Copyright=© Café Ltd", "-Make=Tab\there",
                   "-ImageDescription=Caption\twith tab\nand a second line",
                   "-XMP-dc:Description=Sončni zahod nad Bledom\nin Julijske Alpe",
                   "-XMP-dc:Title=Čebelnjak\tpod Triglavom", "-XMP-dc:Subject=Čebela", "-XMP-dc:Subject=Šipek",
                   "-XMP-dc:Creator=Žiga Čeh", "-XMP-dc:Source=C:\\Photos\\ščž, \"1\".jpg",
                   "-Comment=Opomba: češnje\r\n", made])
    latin_written = run(["exiftool", "-q", "-overwrite_original", "-charset", "exif=Latin", "-Artist=Café Zoë",
                         latin])
    if written.returncode != 0 or latin_written.returncode != 0:
        return None, None
    return made, latin


def exiftool_values(files, charset=None):
    args = ["exiftool", "-j", "-n", "-G1", "-a"] + (["-charset", "exif=" + charset] if charset else []) + files
    result = run(args)
    return {entry["SourceFile"]: entry for entry in json.loads(result.stdout.decode("utf-8"))}


def exiftool_text(value):
    """exiftool's value as the program's row text, or None when it is a number or a structure."""
    if isinstance(value, list):
        items = [exiftool_text(v) for v in value]
        return None if None in items else ", ".join(items)
    if isinstance(value, str):
        return value
    return None


def compare_with_exiftool(record, tool):
    """Every EXIF text row and XMP row equals exiftool's value; returns how many were compared."""
    compared = 0
    for row in record["rows"]:
        name, value = row["name"], row["value"]
        expected = None
        if name in EXIF_TEXT_TAGS:
            for group in EXIF_GROUPS:
                if group + ":" + EXIF_TEXT_TAGS[name] in tool:
                    expected = exiftool_text(tool[group + ":" + EXIF_TEXT_TAGS[name]])
                    break
        elif name == "Comment":
            expected = exiftool_text(tool.get("File:Comment"))
        elif ":" in name:
            prefix, local = name.split(":", 1)
            expected = exiftool_text(tool.get("XMP-%s:%s" % (prefix, local[:1].upper() + local[1:])))
        if expected is None or RATIONAL.match(value):
            continue
        if name in EXIF_TEXT_TAGS:  # exiftool drops the trailing blanks of some EXIF strings
            value, expected = value.rstrip(" "), expected.rstrip(" ")
        elif ISO_DATE.match(value):  # and gives XMP dates in EXIF's form
            value = ISO_DATE.sub(lambda m: m.group(1).replace("-", ":") + (" " if m.group(2) else ""), value, 1)
        compared += 1
        check(value == expected, "%s: %s is %r, exiftool reads %r" % (record["path"], name, value, expected))
    return compared


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "r": "\r", "n": "\n", "\\": "\\"}.get(text[i + 1], "?"))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def text_cell(value):
    """A whole value as the text export writes it: tabs and line breaks as blanks, long values cut."""
    value = value.replace("\t", " ").replace("\r", " ").replace("\n", " ")
    return value if len(value) <= 64 else value[:60] + "..."


def text_export_field(field):
    """A field of the text export as the CSV export has it: UTF-8 when it is, else Windows-1252."""
    try:
        return field.decode("utf-8")
    except UnicodeDecodeError:
        return field.decode("cp1252", errors="replace")


def check_export(cli, scratch, files):
    """The CSV export holds the text export's cells whole; the page links to each file's URL."""
    readable = [f for f in files if os.path.exists(f)]
    csv_out, txt_out = os.path.join(scratch, "list.csv"), os.path.join(scratch, "list.txt")
    for out in (csv_out, txt_out):
        check(run([cli, "export", out] + readable).returncode == 0, "the export to %s failed" % out)
    raw = open(csv_out, "rb").read()
    check(raw.startswith(b"\xef\xbb\xbf"), "the CSV export has no byte-order mark")
    table = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline="")))
    lines = open(txt_out, "rb").read().split(b"\r\n")
    text = [[text_export_field(f) for f in line.split(b"\t")[:-1]]  # every field ends with a tab
            for line in [lines[0]] + lines[2:-1]]
    check(len(table) == len(text) == len(readable) + 1, "the CSV export has not a row per file and a header")
    cut = 0
    for csv_row, text_row in zip(table, text):
        cells = csv_row[:1] + [text_cell(c) for c in csv_row[1:]]  # the path is never cut, a value may be
        check(cells == text_row, "CSV row %r is not the text row %r" % (csv_row[:1], text_row[:1]))
        cut += sum(1 for c in csv_row[1:] if len(c) > 64)
    check(cut > 0, "no CSV value is longer than 64 characters: the values were cut (or the files hold no long value)")

    # Relative paths in folders with a blank, "#" and "%": links to the absolute path's URL.
    folder = os.path.join(scratch, "a b #1 100%")
    os.makedirs(folder)
    shutil.copy(files[0], os.path.join(folder, "p q.jpg"))
    page = os.path.join(scratch, "list.htm")
    check(run([cli, "export", "list.htm", os.path.join("a b #1 100%", "p q.jpg")], cwd=scratch).returncode == 0,
          "the export of a relative path failed")
    links = re.findall(r'<a href="([^"]*)">([^<]*)</a>', open(page, encoding="ascii").read())
    target = os.path.abspath(os.path.join(folder, "p q.jpg"))
    check(links == [("file://" + urllib.parse.quote(target), os.path.join("a b #1 100%", "p q.jpg"))],
          "the link is %r, not the file's URL and the path as given" % links)
    check(urllib.parse.urlparse(links[0][0]).netloc == "" and os.path.exists(urllib.parse.unquote(
        urllib.parse.urlparse(links[0][0]).path)), "the link does not lead to the file")


def main():
    cli, source, build, scratch = (os.path.abspath(a) for a in sys.argv[1:5])
    for tool in ("exiftool", "convert"):
        if not shutil.which(tool):
            print("%s is missing: the comparison of info's forms with exiftool skips" % tool)
            return SKIP
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    made, latin = make_fixture(scratch)
    if not check(made is not None, "the fixture could not be made with ImageMagick and exiftool"):
        return 1
    corpus = corpus_dir(source, build)
    files = [made] + corpus_files(corpus) + [os.path.join(scratch, "missing.jpg")]
    base = [cli, "info", "--xmp"]

    # JSON: one array, an object per file in the order given.
    js = run(base + ["--format", "json"] + files)
    records = json.loads(js.stdout.decode("utf-8"))
    check(js.returncode == 1, "a file that cannot be read gives exit status 1, not %d" % js.returncode)
    check([r["path"] for r in records] == files, "the JSON objects are not the files in their order")
    tools = exiftool_values([f for f in files if os.path.exists(f)])
    compared = 0
    for record in records:
        if record["status"] == "error":
            check(record["error"] and record["rows"] == [], "%s: an error object has a message and no rows" % record["path"])
            continue
        check(record["error"] is None, "%s: an ok object has error null" % record["path"])
        compared += compare_with_exiftool(record, tools[record["path"]])
    check(records[-1]["status"] == "error", "the missing file is no error object")
    made_names = {r["name"] for r in records[0]["rows"]}
    for name in ("Description", "Artist", "Copyright", "Comment", "dc:description", "dc:title", "dc:subject",
                 "dc:source", "Make"):
        check(name in made_names, "the made file has no %s row" % name)
    check(compared >= 9 + len(corpus_files(corpus)), "only %d values were compared with exiftool" % compared)

    # Latin-1 EXIF text is read in the language's code page, as exiftool reads it as Latin.
    latin_record = json.loads(run(base + ["--format", "json", latin]).stdout.decode("utf-8"))[0]
    check(compare_with_exiftool(latin_record, exiftool_values([latin], "Latin")[latin]) == 1,
          "the Latin-1 Artist was not compared")

    # CSV: a byte-order mark, the header, and the JSON's rows line by line.
    cs = run(base + ["--format", "csv"] + files)
    check(cs.stdout.startswith(b"\xef\xbb\xbfpath,name,value\r\n"), "the CSV does not begin with BOM and header")
    table = list(csv.reader(io.StringIO(cs.stdout.decode("utf-8-sig"), newline="")))
    expected = [["path", "name", "value"]]
    for record in records:
        if record["status"] == "ok":
            expected += [[record["path"], r["name"], r["value"]] for r in record["rows"]]
        else:
            expected.append([record["path"], "Error", record["error"]])
    check(table == expected, "the CSV rows are not the JSON's rows")

    # Text form: one line per row, the values escaped, the same rows as the JSON (and separators).
    tx = run(base + [made])
    lines = tx.stdout.decode("utf-8").split("\n")
    check(lines[-1] == "", "the text form does not end with a line break")
    rows = [tuple(unescape(part) for part in line.split("\t")) for line in lines[:-1]]
    check(all(len(r) == 2 for r in rows), "a row of the text form is not one line of two fields")
    check([r for r in rows if r != ("", "")] == [(r["name"], r["value"]) for r in records[0]["rows"]],
          "the text form's rows are not the JSON's")

    # Slovenian names are UTF-8 too.
    slo = json.loads(run(base + ["--format", "json", "--lang", "slo", made]).stdout.decode("utf-8"))[0]
    check(any(r["name"] == "Širina" for r in slo["rows"]), "the Slovenian names are not UTF-8")

    check_export(cli, scratch, files)

    for failure in failures:
        print("FAILED: " + failure)
    print("%d values compared with exiftool, %d failures" % (compared, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
