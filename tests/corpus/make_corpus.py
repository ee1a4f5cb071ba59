#!/usr/bin/env python3
"""Writes a labelled corpus of plain-text books into OUTDIR.

The texts come from Debian packages installed on this machine: fortunes-zh,
manpages-zh, manpages-ja, manpages-fr, manpages-de, the translations (.mo)
of zh_CN, zh_TW, ja, ko, fr, de and es, and traditional text made from
simplified text by opencc. Each book is written in one encoding, and
OUTDIR/labels.tsv names, for each file: its language, its true encoding
(a Python codec name), its kind (chinese, foreign, damaged), its size class
and where its text came from.

Every choice is seeded and every file list sorted, so the same packages
give the same corpus. Exits 77 when neither fortunes-zh nor manpages-zh is
installed.
"""

import argparse
import gzip
import random
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

SKIP = 77

FORTUNES = Path("/usr/share/games/fortunes")
MAN = Path("/usr/share/man")
LOCALE = Path("/usr/share/locale")

# Name in labels.tsv -> (codec that writes the text, byte-order mark).
# "utf-8-sig" is UTF-8 with a mark, "gb18030-sig" GB18030 with its own
# (84 31 95 33); the UTF-16 files carry one but for the "-nomark" ones.
ENCODINGS = {
    "gbk": ("gbk", b""),
    "gb18030": ("gb18030", b""),
    "big5": ("big5", b""),
    "utf-8": ("utf-8", b""),
    "utf-8-sig": ("utf-8", b"\xef\xbb\xbf"),
    "utf-16-le": ("utf-16-le", b"\xff\xfe"),
    "utf-16-be": ("utf-16-be", b"\xfe\xff"),
    "utf-16-le-nomark": ("utf-16-le", b""),
    "utf-16-be-nomark": ("utf-16-be", b""),
    "gb18030-sig": ("gb18030", b"\x84\x31\x95\x33"),
    "shift_jis": ("shift_jis", b""),
    "euc_jp": ("euc_jp", b""),
    "euc_kr": ("euc_kr", b""),
    "cp949": ("cp949", b""),
    "cp1252": ("cp1252", b""),
    "latin-1": ("latin-1", b""),
    "koi8_r": ("koi8_r", b""),
    "cp1251": ("cp1251", b""),
}

CHINESE_ENCODINGS = ["gbk", "gb18030", "big5", "utf-8", "utf-8-sig", "utf-16-le", "utf-16-be",
                     "utf-16-le-nomark", "utf-16-be-nomark", "gb18030-sig"]
FOREIGN_ENCODINGS = {
    "ja": ["shift_jis", "euc_jp", "utf-8"],
    "ko": ["euc_kr", "cp949", "utf-8"],
    "western": ["cp1252", "latin-1", "utf-8"],
    "ru": ["koi8_r", "cp1251", "utf-8"],
}

# How many books of each size class per language and encoding.
CHINESE_COUNTS = {"lines": 6, "title": 6, "paragraph": 8, "4k": 6, "64k": 2}
FOREIGN_COUNTS = {"lines": 4, "title": 4, "paragraph": 6, "4k": 4, "64k": 2}
# Simplified text fits Big5 only now and then, in short pieces.
SIMPLIFIED_BIG5_COUNTS = {"lines": 6, "title": 6, "paragraph": 4}
# The few books of 1 MiB.
MEBIBYTE_BOOKS = [("zh-Hans", "gbk"), ("zh-Hans", "utf-8"), ("zh-Hans", "utf-16-le"),
                  ("zh-Hant", "big5"), ("zh-Hant", "gbk"), ("zh-Hant", "utf-8-sig")]

TARGET_BYTES = {"4k": 4096, "64k": 65536, "1m": 1 << 20}


def warn(message):
    print(f"make_corpus: {message}", file=sys.stderr)


def is_han(c):
    return "\u4e00" <= c <= "\u9fff"


def is_kana(c):
    return "\u3041" <= c <= "\u30fa"


def is_hangul(c):
    return "\uac00" <= c <= "\ud7a3"


def is_accented(c):
    return "\u00c0" <= c <= "\u00ff" and c not in "\u00d7\u00f7"


def is_cyrillic(c):
    return "\u0410" <= c <= "\u044f" or c in "\u0401\u0451"


def is_japanese(c):
    return is_kana(c) or is_han(c)


# The characters that make a text of the language, and those its titles are
# made of.
SCRIPT = {"zh-Hans": is_han, "zh-Hant": is_han, "ja": is_kana, "ko": is_hangul,
          "western": is_accented, "ru": is_cyrillic}
TITLE_CHARS = {"zh-Hans": is_han, "zh-Hant": is_han, "ja": is_japanese, "ko": is_hangul,
               "western": lambda c: c.isalpha(), "ru": is_cyrillic}


class Doc:
    """One source text: a fortune, a manual page, the strings of a .mo file."""

    def __init__(self, source, lines):
        self.source = source
        self.lines = lines


# ---------------------------------------------------------------- sources

ANSI_ESCAPE = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def read_fortunes():
    docs = []
    for name in ("chinese", "song100", "tang300"):
        path = FORTUNES / name
        if not path.is_file():
            continue
        text = ANSI_ESCAPE.sub("", path.read_bytes().decode("utf-8", "replace"))
        for chunk in re.split(r"^%\n", text, flags=re.M):
            lines = [line.rstrip() for line in chunk.split("\n")]
            lines = [line for line in lines if "\ufffd" not in line]
            while lines and not lines[-1]:
                lines.pop()
            if any(any(is_han(c) for c in line) for line in lines):
                docs.append(Doc(f"fortunes-zh/{name}", lines))
    return docs


TROFF_CHARS = {"em": "\u2014", "en": "\u2013", "co": "\u00a9", "bu": "\u2022", "aq": "'",
               "dq": '"', "lq": "\u201c", "rq": "\u201d", "oq": "\u2018", "cq": "\u2019",
               "hy": "-", "mi": "-", "ti": "~", "rs": "\\", "at": "@", "sh": "#",
               "Fo": "\u00ab", "Fc": "\u00bb", "fo": "\u2039", "fc": "\u203a"}
TROFF_ESCAPE = re.compile(
    r"""\\(?:
        f(?:\(..|\[[^\]]*\]|.)          # fonts
      | \((?P<two>..)                   # \(xx characters
      | \[(?P<long>[^\]]*)\]            # \[name] characters
      | \*(?:\(..|\[[^\]]*\]|.)         # strings
      | n(?:\(..|\[[^\]]*\]|.)          # registers
      | s[-+]?(?:\d|\(\d\d|\[\d+\])     # sizes
      | [hvwlLDoXbxZ]'[^']*'            # motions, drawings, widths
      | (?P<other>.)
    )""", re.X)
TROFF_SILENT = set("&|^c/,%:!{}\n)")
TEXT_REQUESTS = {"SH", "SS", "B", "I", "BI", "BR", "IB", "IR", "RB", "RI", "SM", "SB",
                 "IP", "TP", "TQ", "Nm", "Nd", "Sh", "Ss", "It", "Ar", "Fl", "Xr", "Dl"}
SKIPPED_BLOCKS = {"TS": "TE", "de": "..", "ig": "..", "EQ": "EN", "PS": "PE"}


def troff_escape(match):
    if match.group("two") is not None:
        return TROFF_CHARS.get(match.group("two"), "")
    if match.group("long") is not None:
        return TROFF_CHARS.get(match.group("long"), "")
    other = match.group("other")
    if other is None or other in TROFF_SILENT:
        return ""
    if other == "e":
        return "\\"
    if other in " ~0":
        return " "
    return other


def troff_to_lines(source):
    """The plain text of a manual page's troff source, line by line."""
    lines = []
    block_end = None
    for raw in source.split("\n"):
        if block_end is not None:
            if raw.strip() == block_end or raw.strip().startswith("." + block_end):
                block_end = None
            continue
        raw = re.sub(r'\\".*', "", raw)
        if raw.startswith((".", "'")):
            request = re.match(r"""[.']\s*(\S*)\s*(.*)""", raw)
            name, argument = request.group(1), request.group(2)
            if name in SKIPPED_BLOCKS:
                block_end = SKIPPED_BLOCKS[name]
                continue
            if name in ("PP", "P", "LP", "sp", "br"):
                lines.append("")
                continue
            if name not in TEXT_REQUESTS:
                continue
            raw = argument.replace('"', "")
        text = TROFF_ESCAPE.sub(troff_escape, raw).rstrip()
        if text or (lines and lines[-1]):
            lines.append(text)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def read_manuals(language, package, limit, seed):
    folder = MAN / language
    pages = sorted(folder.rglob("*.gz")) if folder.is_dir() else []
    if not pages:
        warn(f"no manual pages in {folder} ({package} not installed): source skipped")
        return []
    random.Random(seed).shuffle(pages)
    docs = []
    for page in pages:
        if len(docs) >= limit:
            break
        try:
            source = gzip.decompress(page.read_bytes()).decode("utf-8")
        except (OSError, UnicodeDecodeError, EOFError):
            continue
        if re.match(r"\.so\s", source):
            continue
        lines = troff_to_lines(source)
        if len(lines) >= 5:
            docs.append(Doc(f"{package}/{page.relative_to(MAN)}", lines))
    return docs


def mo_strings(data):
    """The translated strings of a .mo file, and its charset."""
    magic = struct.unpack_from("<I", data)[0]
    order = {0x950412DE: "<", 0xDE120495: ">"}.get(magic)
    if order is None:
        return None, []
    count, originals, translations = struct.unpack_from(order + "III", data, 8)
    charset = "utf-8"
    strings = []
    for i in range(count):
        length, offset = struct.unpack_from(order + "II", data, originals + 8 * i)
        msgid = data[offset:offset + length]
        length, offset = struct.unpack_from(order + "II", data, translations + 8 * i)
        msgstr = data[offset:offset + length]
        if msgid == b"":
            found = re.search(rb"charset=([-\w]+)", msgstr)
            if found:
                charset = found.group(1).decode("ascii")
            continue
        strings.extend(msgstr.split(b"\0"))
    return charset, strings


def read_translations(language, script):
    folder = LOCALE / language / "LC_MESSAGES"
    files = sorted(folder.glob("*.mo")) if folder.is_dir() else []
    if not files:
        warn(f"no translations in {folder}: source skipped")
        return []
    docs = []
    for path in files:
        charset, strings = mo_strings(path.read_bytes())
        lines = []
        for string in strings:
            try:
                text = string.decode(charset)
            except (UnicodeDecodeError, LookupError):
                continue
            for line in text.split("\n"):
                line = line.strip()
                if any(script(c) for c in line) and line.isprintable():
                    lines.append(line)
        if lines:
            docs.append(Doc(f"mo/{language}/{path.name}", lines))
    return docs


def traditional(docs):
    """The docs in traditional characters, converted by opencc."""
    if not docs:
        return []
    if shutil.which("opencc") is None:
        warn("opencc not installed: no traditional text converted from simplified")
        return []
    separator = "\u3013\u3013\u3013"
    joined = "\n".join("\n".join(doc.lines) + "\n" + separator for doc in docs)
    converted = subprocess.run(["opencc", "-c", "s2t.json"], input=joined.encode("utf-8"),
                               stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    parts = converted.split("\n" + separator)
    result = []
    for doc, part in zip(docs, parts):
        result.append(Doc("opencc-s2t/" + doc.source, part.lstrip("\n").split("\n")))
    return result


def read_sources():
    """Pools of docs for each language; a text is made from one pool."""
    if not FORTUNES.is_dir() or not (FORTUNES / "chinese").is_file():
        warn("fortunes-zh not installed: source skipped")
    fortunes = read_fortunes()
    zh_cn_man = read_manuals("zh_CN", "manpages-zh", 250, "zh_CN")
    zh_cn_mo = read_translations("zh_CN", is_han)
    zh_tw_man = read_manuals("zh_TW", "manpages-zh", 250, "zh_TW")
    zh_tw_mo = read_translations("zh_TW", is_han)
    converted = traditional(fortunes + zh_cn_man[:60])
    western = []
    for language in ("fr", "de", "es"):
        western.append(read_translations(language, lambda c: c.isalpha()))
    for language, package in (("fr", "manpages-fr"), ("de", "manpages-de")):
        western.append(read_manuals(language, package, 80, language))
    pools = {
        "zh-Hans": [fortunes, zh_cn_man, zh_cn_mo],
        "zh-Hant": [converted, zh_tw_man, zh_tw_mo],
        "ja": [read_translations("ja", is_japanese), read_manuals("ja", "manpages-ja", 120, "ja")],
        "ko": [read_translations("ko", is_hangul)],
        "western": western,
        "ru": [read_translations("ru", is_cyrillic)],
    }
    if not fortunes and not zh_cn_man:
        return None  # translations alone make too thin a Chinese corpus
    return {language: [pool for pool in found if pool] for language, found in pools.items()}


# ---------------------------------------------------------------- texts

def encoded_size(text, encoding):
    return len(text.encode(ENCODINGS[encoding][0], "strict"))


def fits(text, encoding):
    try:
        text.encode(ENCODINGS[encoding][0], "strict")
        return True
    except UnicodeEncodeError:
        return False


def cut_to(text, encoding, limit):
    """The longest start of `text` that takes at most `limit` bytes."""
    codec = ENCODINGS[encoding][0]
    size = 0
    for i, c in enumerate(text):
        size += len(c.encode(codec))
        if size > limit:
            return text[:i]
    return text


def pool_lines(pool, rng, encoding):
    """The lines of the pool's docs in a seeded order, each that fits."""
    order = list(range(len(pool)))
    rng.shuffle(order)
    blank = True
    for index in order:
        for line in pool[index].lines:
            # Lines left out must not leave runs of empty lines behind.
            if (line.strip() or not blank) and fits(line, encoding):
                blank = not line.strip()
                yield pool[index].source, line


def short_lines(pool, rng, language, encoding):
    """Three or four lines of at most 16 bytes each."""
    script = SCRIPT[language]
    lines, sources = [], []
    wanted = rng.randint(3, 4)
    for source, line in pool_lines(pool, rng, encoding):
        piece = cut_to(line.strip(), encoding, 16)
        if sum(map(script, piece)) >= 2:
            lines.append(piece)
            sources.append(source)
            if len(lines) == wanted:
                return lines, sources[0]
    return None, None


def title(pool, rng, language, encoding):
    """A run of 2 to 6 characters of the language's script, from one line."""
    chars = TITLE_CHARS[language]
    script = SCRIPT[language]
    for source, line in pool_lines(pool, rng, encoding):
        runs = [run for run in re.findall(r"\w+", line)
                if all(map(chars, run)) and any(map(script, run)) and len(run) >= 2]
        if language == "western":
            runs = [run for run in runs if len(run) <= 6]
        if runs:
            run = rng.choice(runs)
            length = min(len(run), rng.randint(2, 6))
            start = rng.randint(0, len(run) - length)
            piece = run[start:start + length]
            if any(map(script, piece)):
                return piece, source
    return None, None


def running_text(pool, rng, language, encoding, newline, low, high):
    """Lines of the pool, cut so that the text takes between `low` and
    `high` bytes: at a line end where one falls in that range, else inside a
    line at a character boundary."""
    codec = ENCODINGS[encoding][0]
    newline_size = len(newline.encode(codec))
    lines, size, first_source = [], len(ENCODINGS[encoding][1]), None
    for source, line in pool_lines(pool, rng, encoding):
        first_source = first_source or source
        line_size = len(line.encode(codec)) + newline_size
        if size + line_size <= high:
            lines.append(line)
            size += line_size
            if size >= low and rng.random() < 0.3:
                break
            continue
        if size < low:
            lines.append(cut_to(line, encoding, high - size))
            text = newline.join(lines)
            return (text, first_source) if enough_script(text, language) else (None, None)
        break
    if size < low:
        return None, None
    text = newline.join(lines) + newline
    if not enough_script(text, language):
        return None, None
    return text, first_source


def enough_script(text, language):
    """Whether the text reads as the language: a Western text needs one
    accented letter, others a fifth of their characters in their script."""
    script = sum(map(SCRIPT[language], text))
    if language == "western":
        return script > 0
    return script * 5 >= sum(1 for c in text if not c.isspace())


def make_text(pool, rng, language, encoding, size_class):
    newline = rng.choice(["\r\n", "\n"])
    if size_class == "lines":
        lines, source = short_lines(pool, rng, language, encoding)
        return (newline.join(lines) + newline, source) if lines else (None, None)
    if size_class == "title":
        text, source = title(pool, rng, language, encoding)
        if text and rng.random() < 0.5:
            text += newline
        return text, source
    if size_class == "paragraph":
        high = rng.randint(200, 400)
        return running_text(pool, rng, language, encoding, newline, 200, high)
    target = TARGET_BYTES[size_class]
    return running_text(pool, rng, language, encoding, newline, target * 15 // 16, target)


def encode(text, encoding):
    codec, mark = ENCODINGS[encoding]
    return mark + text.encode(codec, "strict")


def decodes_as_any(data):
    """Whether the bytes read whole as an encoding books may be in."""
    for codec in ("gbk", "gb18030", "big5", "utf-8"):
        try:
            data.decode(codec, "strict")
            return True
        except UnicodeDecodeError:
            pass
    return False


# ---------------------------------------------------------------- special books

BOX = {"h": "\u2500", "v": "\u2502", "x": "\u253c", "l": "\u251c", "r": "\u2524",
       "tl": "\u250c", "tr": "\u2510", "bl": "\u2514", "br": "\u2518",
       "t": "\u252c", "b": "\u2534"}
# GBK's double lines lie in row A8 on trails 0x40-0x7E, Big5's hallmark.
DOUBLE_BOX = {"h": "\u2550", "v": "\u2551", "x": "\u256c", "l": "\u2560", "r": "\u2563",
              "tl": "\u2554", "tr": "\u2557", "bl": "\u255a", "br": "\u255d",
              "t": "\u2566", "b": "\u2569"}


def box_table(pool, rng, target, box=BOX):
    """A table drawn with box characters, of about `target` bytes in GBK,
    whose cells hold words of the pool's text."""
    words = []
    for _, line in pool_lines(pool, rng, "gbk"):
        for run in re.findall(r"[\u4e00-\u9fff]+", line):
            if len(run) >= 2:
                start = rng.randint(0, max(0, len(run) - 2))
                words.append(run[start:start + rng.randint(2, 4)])
        if len(words) > target // 8:
            break
    columns = rng.randint(3, 6)
    width = 4
    pad = "\u3000"

    def rule(left, middle, right):
        return left + middle.join([box["h"] * width] * columns) + right

    rows = [rule(box["tl"], box["t"], box["tr"])]
    size = 0
    while size < target and len(words) >= columns:
        cells, words = words[:columns], words[columns:]
        rows.append(box["v"] + box["v"].join(cell.ljust(width, pad) for cell in cells) + box["v"])
        rows.append(rule(box["l"], box["x"], box["r"]))
        size = sum(len(row) * 2 + 2 for row in rows)
    rows[-1] = rule(box["bl"], box["b"], box["br"])
    return rows


def table_book(pools, rng, size_class, box=BOX):
    """A book that opens with a table; a short text under a drawn line
    ("lined-short", 100 to 300 bytes)."""
    pool = pools[0]
    newline = rng.choice(["\r\n", "\n"])
    if size_class == "lined-short":
        table = box["h"] * rng.randint(8, 24) + newline
        target = rng.randint(100, 300)
    else:
        target = TARGET_BYTES[size_class.split("-")[1]]
        high = min(6144, target // 2)
        table = newline.join(box_table(pool, rng, rng.randint(high // 3, high), box)) + newline * 2
    table_size = encoded_size(table, "gbk")
    rest, source = running_text(pool, rng, "zh-Hans", "gbk", newline,
                                target * 15 // 16 - table_size, target - table_size)
    return (table + rest, "box-table+" + source) if rest else (None, None)


def kana_book(pools, rng):
    """Chinese text of 100 B to 3 KB with a line of Japanese among it."""
    japanese = [line for _, line in pool_lines(pools["ja"][0], rng, "gbk")
                if sum(map(is_kana, line)) >= 4 and len(line) <= 40]
    if not japanese:
        return None, None
    newline = rng.choice(["\r\n", "\n"])
    high = rng.randint(100, 3000)
    text, source = running_text(pools["zh-Hans"][rng.randrange(len(pools["zh-Hans"]))], rng,
                                "zh-Hans", "gbk", newline, max(60, high * 3 // 4 - 80), high - 80)
    if not text:
        return None, None
    lines = text.split(newline)
    at = rng.randint(1, max(1, len(lines) - 1))
    lines.insert(at, rng.choice(japanese))
    return newline.join(lines), source + "+" + "kana"


def damaged_book(pools, rng, damage, size_class):
    """A Chinese text broken one of three ways; None unless the result reads
    whole in none of the encodings books may be in."""
    pool = pools["zh-Hans"][rng.randrange(len(pools["zh-Hans"]))]
    newline = rng.choice(["\r\n", "\n"])
    if size_class == "paragraph":
        low, high = 200, rng.randint(200, 400)
    else:
        high = TARGET_BYTES[size_class]
        low = high * 15 // 16
    if damage == "lone-lead-byte":
        text, source = running_text(pool, rng, "zh-Hans", "gbk", newline, low, high)
        if not text:
            return None, None, None
        data = text.encode("gbk")
        middle = len(text) // 2
        # Half of them before a line end, half between two Chinese characters.
        if rng.random() < 0.5:
            at = text.find(newline, middle)
        else:
            at = next((i for i in range(middle, len(text) - 1)
                       if is_han(text[i - 1]) and is_han(text[i])), -1)
        if at < 0:
            return None, None, None
        offset = len(text[:at].encode("gbk"))
        lead = bytes([rng.randint(0x81, 0xFE)])
        data = data[:offset] + lead + data[offset:]
        label = f"{source}; byte {lead.hex()} put in at {offset}"
        encoding = "gbk"
    elif damage == "utf-8-byte-lost":
        text, source = running_text(pool, rng, "zh-Hans", "utf-8", newline, low, high)
        if not text:
            return None, None, None
        data = text.encode("utf-8")
        at = next((i for i in range(len(data) // 2, len(data)) if data[i] >= 0xE0), -1)
        if at < 0:
            return None, None, None
        offset = at + 1 + rng.randint(0, 1)
        data = data[:offset] + data[offset + 1:]
        label = f"{source}; byte at {offset} taken out"
        encoding = "utf-8"
    elif damage in ("gbk-then-big5", "big5-inside-gbk"):
        # Books in the two Chinese code pages joined: every byte fits GBK,
        # but a part read in the wrong one of them comes out garbled.
        hant = pools.get("zh-Hant")
        if not hant:
            return None, None, None
        big5_pool = hant[rng.randrange(len(hant))]
        if damage == "gbk-then-big5":
            head, source = running_text(pool, rng, "zh-Hans", "gbk", newline, 800, 1200)
            body, other = running_text(big5_pool, rng, "zh-Hant", "big5", newline, low, high)
            if not head or not body:
                return None, None, None
            data = head.encode("gbk") + body.encode("big5")
            label = f"{source}: a KiB in GBK, then {other} in Big5"
        else:
            front, source = running_text(pool, rng, "zh-Hans", "gbk", newline, low // 2, high // 2)
            chapter, other = running_text(big5_pool, rng, "zh-Hant", "big5", newline, 5000, 7000)
            back, _ = running_text(pool, rng, "zh-Hans", "gbk", newline, low // 2, high // 2)
            if not front or not chapter or not back:
                return None, None, None
            data = front.encode("gbk") + chapter.encode("big5") + back.encode("gbk")
            label = f"{source} in GBK, a chapter of {other} in Big5 inside"
        return data, "gbk", label
    else:  # a UTF-8 book with a GBK book joined to its end
        first, source = running_text(pool, rng, "zh-Hans", "utf-8", newline, low // 2, high // 2)
        second, other = running_text(pools["zh-Hans"][0], rng, "zh-Hans", "gbk", newline,
                                     low // 2, high // 2)
        if not first or not second:
            return None, None, None
        data = first.encode("utf-8") + second.encode("gbk")
        label = f"{source} in UTF-8, then {other} in GBK"
        encoding = "utf-8"
    if decodes_as_any(data):
        return None, None, None
    return data, encoding, label


# ---------------------------------------------------------------- corpus

class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.rows = []

    def add(self, name, data, language, encoding, kind, size_class, source):
        (self.folder / name).write_bytes(data)
        self.rows.append((name, language, encoding, kind, size_class, source))

    def write_labels(self):
        with open(self.folder / "labels.tsv", "w", encoding="utf-8", newline="\n") as out:
            out.write("file\tlanguage\tencoding\tkind\tsize\tsource\n")
            for row in sorted(self.rows):
                out.write("\t".join(row) + "\n")


def ascii_alike(data):
    return all(0 < byte < 0x80 for byte in data)


def add_text_books(corpus, pools, language, encoding, counts, kind, missing):
    language_pools = pools[language]
    for size_class, count in counts.items():
        for i in range(count):
            name = f"{language}_{encoding}_{size_class}_{i:02d}.txt"
            rng = random.Random(name)
            for attempt in range(len(language_pools) * 2):
                pool = language_pools[(i + attempt) % len(language_pools)]
                text, source = make_text(pool, rng, language, encoding, size_class)
                # UTF-16 without a mark whose every byte is ASCII (名稱 is
                # 54 0D 7A 31, "T\rz1") is as well an ASCII text: nothing
                # could tell which, and no job would be wrong to take it so.
                if text and not (encoding.endswith("-nomark")
                                 and ascii_alike(encode(text, encoding))):
                    corpus.add(name, encode(text, encoding), language, encoding, kind,
                               size_class, source)
                    break
            else:
                missing.append(name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("outdir", type=Path)
    args = parser.parse_args()

    pools = read_sources()
    if not pools or not pools["zh-Hans"] or not pools["zh-Hant"]:
        warn("no Chinese source text installed (fortunes-zh, manpages-zh): no corpus made")
        return SKIP

    if args.outdir.exists():
        shutil.rmtree(args.outdir)
    args.outdir.mkdir(parents=True)
    corpus = Corpus(args.outdir)
    missing = []

    for language in ("zh-Hans", "zh-Hant"):
        for encoding in CHINESE_ENCODINGS:
            counts = CHINESE_COUNTS
            if (language, encoding) == ("zh-Hans", "big5"):
                counts = SIMPLIFIED_BIG5_COUNTS
            add_text_books(corpus, pools, language, encoding, counts, "chinese", missing)
    for language, encoding in MEBIBYTE_BOOKS:
        add_text_books(corpus, pools, language, encoding, {"1m": 1}, "chinese", missing)
    for language, encodings in FOREIGN_ENCODINGS.items():
        if not pools[language]:
            warn(f"no {language} source text: no {language} books")
            continue
        for encoding in encodings:
            add_text_books(corpus, pools, language, encoding, FOREIGN_COUNTS, "foreign", missing)

    for size_class, count, style, box in (("table-64k", 4, "", BOX), ("table-1m", 1, "", BOX),
                                          ("table-4k", 4, "double_", DOUBLE_BOX),
                                          ("table-64k", 2, "double_", DOUBLE_BOX),
                                          ("table-1m", 1, "double_", DOUBLE_BOX),
                                          ("lined-short", 6, "", BOX),
                                          ("lined-short", 6, "double_", DOUBLE_BOX)):
        for i in range(count):
            name = f"zh-Hans_gbk_{style}{size_class}_{i:02d}.txt"
            text, source = table_book(pools["zh-Hans"], random.Random(name), size_class, box)
            if text:
                corpus.add(name, encode(text, "gbk"), "zh-Hans", "gbk", "chinese", size_class,
                           source)
            else:
                missing.append(name)

    if pools["ja"]:
        for i in range(12):
            name = f"zh-Hans_gbk_kana_{i:02d}.txt"
            rng = random.Random(name)
            for _ in range(5):
                text, source = kana_book(pools, rng)
                if text:
                    break
            if text:
                corpus.add(name, encode(text, "gbk"), "zh-Hans", "gbk", "chinese", "kana", source)
            else:
                missing.append(name)

    # Big5 books of at most 16 bytes: one or two lines of a few characters.
    for i in range(12):
        name = f"zh-Hant_big5_tiny_{i:02d}.txt"
        rng = random.Random(name)
        newline = rng.choice(["\r\n", "\n"])
        pool = pools["zh-Hant"][i % len(pools["zh-Hant"])]
        first, source = title(pool, rng, "zh-Hant", "big5")
        second, _ = title(pool, rng, "zh-Hant", "big5")
        if not first or not second:
            missing.append(name)
            continue
        text = first + newline + second if rng.random() < 0.5 else first
        if rng.random() < 0.5:
            text += newline
        text = cut_to(text, "big5", 16)
        if text.endswith("\r"):
            text = text[:-1]
        corpus.add(name, encode(text, "big5"), "zh-Hant", "big5", "chinese", "tiny", source)

    for damage, size_classes in (
            ("lone-lead-byte", ["paragraph", "4k", "4k", "64k", "64k"]),
            ("utf-8-byte-lost", ["paragraph", "4k", "4k", "64k", "64k"]),
            ("utf-8-then-gbk", ["paragraph", "4k", "4k", "64k", "64k"]),
            ("gbk-then-big5", ["4k", "64k", "64k"]),
            ("big5-inside-gbk", ["64k", "64k", "64k"])):
        for i, size_class in enumerate(size_classes):
            name = f"damaged_{damage}_{size_class}_{i:02d}.txt"
            rng = random.Random(name)
            for _ in range(20):
                data, encoding, source = damaged_book(pools, rng, damage, size_class)
                if data:
                    corpus.add(name, data, "zh-Hans", encoding, "damaged", size_class, source)
                    break
            else:
                missing.append(name)

    corpus.write_labels()
    if missing:
        warn(f"{len(missing)} books not made, too little fitting text: {' '.join(missing)}")
    total = sum((args.outdir / row[0]).stat().st_size for row in corpus.rows)
    print(f"make_corpus: {len(corpus.rows)} books, {total / (1 << 20):.1f} MiB, in {args.outdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
