#!/usr/bin/env python3
"""Generates, from one text source, the string table of a program (.rc, UTF-8), the native
lookup table (.cpp, Windows-1250 bytes), so both builds show the same texts, and the header of
the texts' names (.h), so the code names a text instead of repeating its number.

Source format: UTF-8, one text per line: id <TAB> language (en, sl, hr) <TAB> text.
In the text, \\n is a line break, \\t a tab and \\\\ a backslash. Lines starting with # are comments.
Every id must be present in all three languages.
The id of one of an id's lines (by custom its English one) may be followed by a space and the
name the code uses for it, "650 TextError"; the header then holds TextError = 650. A name starts
with "Text"; the first of a run of texts that the code indexes (tag names, language names) names
the run.
"""
import re
import sys

NAME = re.compile(r"Text[A-Z][A-Za-z0-9]*")

OFFSETS = {"en": 0, "sl": 4096, "hr": 8192}


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                sys.exit(f"{where}: dangling backslash")
            n = text[i + 1]
            if n == "n":
                out.append("\n")
            elif n == "t":
                out.append("\t")
            elif n == "\\":
                out.append("\\")
            else:
                sys.exit(f"{where}: unknown escape \\{n}")
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_source(path):
    texts, names = {}, {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            parts = line.split("\t", 2)
            if len(parts) != 3:
                sys.exit(f"{where}: expected id, language and text separated by tabs")
            id_text, lang, text = parts
            id_text, _, name = id_text.partition(" ")
            if lang not in OFFSETS:
                sys.exit(f"{where}: unknown language {lang!r}")
            text_id = int(id_text)
            if not 0 < text_id < 4096:
                sys.exit(f"{where}: text id {text_id} outside 1-4095")
            if name:
                if not NAME.fullmatch(name):
                    sys.exit(f"{where}: name {name!r} is not Text followed by a capital and letters or digits")
                if text_id in names.values() or name in names:
                    sys.exit(f"{where}: text {text_id} or name {name} named twice")
                names[name] = text_id
            key = (text_id, lang)
            if key in texts:
                sys.exit(f"{where}: text {text_id} {lang} given twice")
            value = unescape(text, where)
            if not value:
                sys.exit(f"{where}: empty text (leave the id out instead)")
            value.encode("cp1250")  # every text must show in the Central European code page
            texts[key] = value
    ids = sorted({k[0] for k in texts})
    for text_id in ids:
        for lang in OFFSETS:
            if (text_id, lang) not in texts:
                sys.exit(f"{path}: text {text_id} has no {lang} copy")
    return ids, texts, names


def rc_string(value):
    out = []
    for c in value:
        if c == '"':
            out.append('""')
        elif c == "\\":
            out.append("\\\\")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def c_string(value):
    out = []
    for b in value.encode("cp1250"):
        if b == 0x22:
            out.append('\\"')
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped so no trigraph forms
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: gen_texts.py SOURCE TABLE_NAME OUT.rc OUT.cpp OUT.h")
    source, table, out_rc, out_cpp, out_h = sys.argv[1:]
    ids, texts, names = read_source(source)
    entries = sorted((tid + OFFSETS[lang], value) for (tid, lang), value in texts.items())
    with open(out_rc, "w", encoding="utf-8", newline="\r\n") as rc:
        rc.write(f"// Generated from {source.split('/')[-1]}; edit the source, not this file.\n")
        rc.write("#pragma code_page(65001)\n")
        rc.write("LANGUAGE 0x24, 0x01\n")  # 1060, Slovenian: the one tag of every block
        rc.write("STRINGTABLE\nBEGIN\n")
        for full_id, value in entries:
            rc.write(f"  {full_id}, {rc_string(value)}\n")
        rc.write("END\n")
    with open(out_cpp, "w", encoding="utf-8", newline="\n") as cpp:
        cpp.write(f"// Generated from {source.split('/')[-1]}; edit the source, not this file.\n")
        cpp.write("// Texts in Windows-1250, sorted by string id (text id + language offset).\n")
        cpp.write('#include "uikit/text_table.h"\n\n')
        cpp.write(f"static const TextEntry entries[] = {{\n")
        for full_id, value in entries:
            cpp.write(f"  {{{full_id}, {c_string(value)}}},\n")
        cpp.write("};\n\n")
        cpp.write(f"const TextTable {table} = {{entries, {len(entries)}}};\n")
    with open(out_h, "w", encoding="utf-8", newline="\n") as h:
        h.write(f"// Generated from {source.split('/')[-1]}; edit the source, not this file.\n")
        h.write("// The names of the texts the code refers to, by id (the text is LoadText(name)).\n")
        h.write("#pragma once\n")
        h.write('#include "uikit/texts.h"\n\n')
        h.write("enum : TextId {\n")
        for name, text_id in sorted(names.items(), key=lambda item: item[1]):
            h.write(f"  {name} = {text_id},\n")
        h.write("};\n")


if __name__ == "__main__":
    main()
