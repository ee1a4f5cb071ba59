#!/usr/bin/env python3
"""Runs juanzhi-cli over every book of a corpus made by make_corpus.py and
checks that no job writes a book in a wrong encoding.

For each book, on copies of it: `detect` (its line is kept), `insert
--second-line` of a line, `replace` of a character that occurs in the
book, `convert --to utf-8` and `rename`. After a job the copy must be byte
for byte as it was (the job was refused or found nothing to do) or read,
in the book's true encoding, as exactly what the job makes of the original
text; a converted book must be the text in UTF-8, and a renamed book's new
name must be made of the letters of its first line. Foreign books (Japanese,
Korean, Western code pages) and damaged books must stay unchanged; foreign
books in UTF-8 may also be changed correctly. Chinese books may be refused
only when they are at most 256 bytes long: a title or a line of a few
characters may fit two encodings equally, and is then left alone. The share
of Chinese books refused is printed by size.

Prints a table by language, encoding and size class, and lists each book
that failed with what happened. Exits 1 when any book failed, 77 when
--make finds no Chinese source text to make the corpus from.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = 77
INSERTED = "插入的一行"
# The inserted line ends in CR LF whatever the book's line ends are, and goes
# right after the first line feed, or at the end of a book without one.
INSERTED_BREAK = "\r\n"
REFUSAL_SIZE_LIMIT = 256
WORKERS = 2

# A character of the book and one of the same script to put in its place.
REPLACEMENTS = {
    "zh-Hans": [("的", "地"), ("了", "过"), ("是", "为"), ("不", "没"), ("在", "于"),
                ("人", "者"), ("一", "二"), ("有", "无"), ("中", "内"), ("大", "小")],
    "zh-Hant": [("的", "地"), ("了", "過"), ("是", "為"), ("不", "沒"), ("在", "於"),
                ("人", "者"), ("一", "二"), ("有", "無"), ("中", "內"), ("大", "小")],
    "ja": [("の", "が"), ("を", "に"), ("す", "る"), ("ル", "ア"), ("ン", "イ")],
    "ko": [("니", "가"), ("다", "나"), ("이", "가"), ("을", "를"), ("는", "은")],
    "western": [("e", "a"), ("a", "o"), ("i", "u")],
    "ru": [("о", "а"), ("е", "и"), ("н", "т")],
}


def text_codec(encoding):
    # The UTF-8 and GB18030 marks are read as U+FEFF, like the UTF-16
    # marks, so that a lost mark shows as a difference.
    return {"utf-8-sig": "utf-8", "gb18030-sig": "gb18030", "utf-16-le-nomark": "utf-16-le",
            "utf-16-be-nomark": "utf-16-be"}.get(encoding, encoding)


def decode(data, encoding):
    return data.decode(text_codec(encoding), "strict")


def choose_replacement(text, language, encoding):
    for search, replacement in REPLACEMENTS[language]:
        if search in text and fits(replacement, encoding):
            return search, replacement
    # A short text without any of the usual ones: its commonest letter.
    letters = collections.Counter(c for c in text if c.isalpha() and ord(c) > 0x7F)
    letters.update(c for c in text if c.isascii() and c.isalpha())
    for letter, _ in letters.most_common():
        for replacement in ("地", "的", "が", "の", "가", "나", "a", "o", "é", "è"):
            if replacement != letter and fits(replacement, encoding) \
                    and script_of(replacement) == script_of(letter):
                return letter, replacement
    return None, None


def script_of(c):
    if "\u4e00" <= c <= "\u9fff":
        return "han"
    if "\u3041" <= c <= "\u30fa":
        return "kana"
    if "\uac00" <= c <= "\ud7a3":
        return "hangul"
    return "latin"


def fits(text, encoding):
    try:
        text.encode(text_codec(encoding), "strict")
        return True
    except UnicodeEncodeError:
        return False


def with_inserted_line(text):
    at = text.find("\n")
    if at < 0:
        return text + INSERTED + INSERTED_BREAK
    return text[:at + 1] + INSERTED + INSERTED_BREAK + text[at + 1:]


class Book:
    def __init__(self, folder, row):
        self.name, self.language, self.encoding, self.kind, self.size_class, self.source = row
        self.path = folder / self.name
        self.data = self.path.read_bytes()
        self.detected = ""
        self.jobs = {}  # job name -> Job

    @property
    def may_change(self):
        """Whether a correct change is fine, rather than a refusal asked for."""
        return self.kind == "chinese" or (self.kind == "foreign"
                                          and self.encoding.startswith("utf-8"))

    @property
    def verdict(self):
        outcomes = [job.outcome for job in self.jobs.values()]
        if "wrong" in outcomes:
            return "wrong"
        # A rename may keep a name for want of a title (a first line of
        # running text): only the jobs that change the text tell a refusal.
        return "refused" if any(job.outcome == "refused" for name, job in self.jobs.items()
                                if name != "rename") else "written"


class Job:
    def __init__(self, outcome, returncode, message, detail=""):
        self.outcome = outcome  # written, refused or wrong
        self.returncode = returncode
        self.message = message
        self.detail = detail


def run(command, cwd):
    """Runs the program; waits for it while it is being built anew."""
    for _ in range(60):
        try:
            return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=300)
        except (FileNotFoundError, PermissionError, OSError) as error:
            if getattr(error, "errno", None) not in (2, 13, 26):  # gone, no access, busy
                raise
            time.sleep(2)
    raise RuntimeError(f"{command[0]} stayed missing")


def message_of(result):
    return " | ".join(part for part in (result.stdout.decode("utf-8", "replace").strip(),
                                        result.stderr.decode("utf-8", "replace").strip())
                      if part)


def first_difference(got, expected):
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
              min(len(got), len(expected)))
    return (f"differs at character {at}: {got[max(0, at - 8):at + 12]!r}"
            f" where {expected[max(0, at - 8):at + 12]!r} was due")


def judge(book, after, expected_text):
    """What a job did to the copy: kept it, wrote it right or wrote it wrong."""
    if after == book.data:
        return "refused", ""
    if not book.may_change:
        return "wrong", "changed, though it is a book to leave alone"
    try:
        got = decode(after, book.encoding)
    except UnicodeDecodeError as error:
        return "wrong", (f"no longer {book.encoding}: {error.reason} at byte {error.start}"
                         f" ({after[max(0, error.start - 6):error.start + 6].hex(' ')})")
    if expected_text is None:
        return "wrong", "changed, though its text does not read as " + book.encoding
    if got != expected_text:
        return "wrong", first_difference(got, expected_text)
    return "written", ""


def judge_converted(book, after, text):
    """What `convert --to utf-8` did: the text in UTF-8 (a UTF-8 book stays
    as it is, its mark dropped), the book as it was, or something else."""
    readings = [text] if text is not None else []
    if book.encoding == "big5":
        # Big5's few characters of two mappings (A145 as U+2027 or U+2022):
        # Windows' code page 950 is one of them.
        try:
            readings.append(book.data.decode("cp950"))
        except UnicodeDecodeError:
            pass
    if book.may_change and any(after == reading.lstrip("\ufeff").encode("utf-8")
                               for reading in readings):
        return "written", ""
    if after == book.data:
        return "refused", ""
    if not book.may_change:
        return "wrong", "converted, though it is a book to leave alone"
    return "wrong", "converted, but not into its text in UTF-8"


MERGE_TAIL = "end\r\n"


def judge_merged(book, output, text):
    """What `merge` of the book and z.txt made: nothing, or the two texts in
    the book's encoding."""
    if not output.exists():
        return "refused", ""
    if not book.may_change:
        return "wrong", "merged, though it is a book to leave alone"
    after = output.read_bytes()
    try:
        got = decode(after, book.encoding)
    except UnicodeDecodeError as error:
        return "wrong", f"merged output is no {book.encoding}: {error.reason} at {error.start}"
    expected = None if text is None else text + "\r\n" + MERGE_TAIL + "\r\n"
    if got != expected:
        return "wrong", "merged: " + first_difference(got, expected or "")
    return "written", ""


def judge_renamed(book, folder, text):
    """What `rename` did: kept the name, or gave one whose letters all come
    from the book's first line (a name read in a wrong encoding has others)."""
    names = os.listdir(folder)
    if names == [book.name]:
        return "refused", ""
    if len(names) != 1:
        return "wrong", f"left {names}"
    if not book.may_change:
        return "wrong", f"renamed to {names[0]}, though it is a book to leave alone"
    first_line = (text or "").lstrip("\ufeff").split("\n", 1)[0]
    stem = names[0].removesuffix(".txt")
    strangers = [c for c in stem if c.isalpha() and c not in first_line]
    if text is None or strangers:
        return "wrong", f"renamed to {names[0]}: {''.join(strangers)} not in its first line"
    return "written", ""


def check_book(cli, book, scratch):
    folder = Path(tempfile.mkdtemp(dir=scratch))
    try:
        copy = folder / book.name
        shutil.copyfile(book.path, copy)
        result = run([cli, "detect", book.name], folder)
        book.detected = (message_of(result).removeprefix(book.name + ":").strip()
                         or f"exit code {result.returncode}")
        try:
            text = decode(book.data, book.encoding)
        except UnicodeDecodeError:  # a damaged book: a text to search, nothing expected
            text = None
        searchable = text if text is not None else book.data.decode(
            text_codec(book.encoding), "replace")
        search, replacement = choose_replacement(searchable.lstrip("\ufeff"), book.language,
                                                 book.encoding)
        jobs = {"insert": (["--second-line", "--text", INSERTED],
                           with_inserted_line(text) if text is not None else None)}
        if search:
            jobs["replace"] = (["--search", search, "--with", replacement],
                               text.replace(search, replacement) if text is not None else None)
        for job, (options, expected) in jobs.items():
            shutil.copyfile(book.path, copy)
            result = run([cli, job, *options, book.name], folder)
            after = copy.read_bytes()
            outcome, detail = judge(book, after, expected)
            if result.returncode not in (0, 1):
                outcome, detail = "wrong", f"exit code {result.returncode}; " + detail
            elif job == "insert" and result.returncode == 0 and after == book.data:
                outcome, detail = "wrong", "reported as inserted, but the book is unchanged"
            if job == "replace":
                detail = f"{search}→{replacement}; {detail}".rstrip("; ")
            book.jobs[job] = Job(outcome, result.returncode, message_of(result), detail)
        shutil.copyfile(book.path, copy)
        result = run([cli, "convert", "--to", "utf-8", book.name], folder)
        book.jobs["convert"] = Job(*judge_converted(book, copy.read_bytes(), text),
                                   result.returncode, message_of(result))
        # Merged ahead of a short ASCII book: the output is in the first
        # book's encoding, each book followed by a line break.
        shutil.copyfile(book.path, copy)
        (folder / "z.txt").write_bytes(MERGE_TAIL.encode("ascii"))
        result = run([cli, "merge", "-o", "merged.txt", book.name, "z.txt"], folder)
        book.jobs["merge"] = Job(*judge_merged(book, folder / "merged.txt", text),
                                 result.returncode, message_of(result))
        for name in ("merged.txt", "z.txt"):
            if (folder / name).exists():
                os.remove(folder / name)
        shutil.copyfile(book.path, copy)
        result = run([cli, "rename", book.name], folder)
        book.jobs["rename"] = Job(*judge_renamed(book, folder, text), result.returncode,
                                  message_of(result))
        for name in os.listdir(folder):
            os.remove(folder / name)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return book


def failures(books):
    """Each book that failed, with why; and notes on the whole."""
    failed = []
    chinese = [book for book in books if book.kind == "chinese"]
    refused = [book for book in chinese if book.verdict == "refused"]
    for book in books:
        if book.verdict == "wrong":
            failed.append((book, "written wrong"))
        elif book.verdict == "refused" and book.kind == "chinese" \
                and len(book.data) > REFUSAL_SIZE_LIMIT:
            failed.append((book, f"refused, though longer than {REFUSAL_SIZE_LIMIT} bytes"))
    notes = []
    if chinese:
        short = [book for book in chinese if len(book.data) <= REFUSAL_SIZE_LIMIT]
        notes.append(f"{len(refused)} of {len(chinese)} Chinese books refused "
                     f"({100 * len(refused) / len(chinese):.1f} %), all of them among the "
                     f"{len(short)} of at most {REFUSAL_SIZE_LIMIT} bytes"
                     if all(len(book.data) <= REFUSAL_SIZE_LIMIT for book in refused) else
                     f"{len(refused)} of {len(chinese)} Chinese books refused")
    return sorted(failed, key=lambda item: item[0].name), notes


def group_of(book):
    return "damaged" if book.kind == "damaged" else book.language


def print_table(books, out):
    rows = collections.defaultdict(list)
    for book in books:
        rows[(group_of(book), book.encoding, book.size_class)].append(book)
    header = ("language", "encoding", "size", "books", "right", "refused", "wrong",
              "detect says (commonest)")
    lines = [header]
    for key in sorted(rows):
        group = rows[key]
        verdicts = collections.Counter(book.verdict for book in group)
        # Sizes in the answers would keep alike answers apart.
        said, times = collections.Counter(re.sub(r"；读了[^；]*$", "", book.detected)
                                          for book in group).most_common(1)[0]
        lines.append((*key, str(len(group)), str(verdicts["written"]),
                      str(verdicts["refused"]), str(verdicts["wrong"]),
                      f"{said} ×{times}" if times < len(group) else said))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header) - 1)]
    for line in lines:
        cells = [cell.ljust(width) if i < 3 else cell.rjust(width)
                 for i, (cell, width) in enumerate(zip(line, widths))]
        print("  ".join(cells + [line[-1]]), file=out)


def print_failures(failed, notes, out):
    for book, why in failed:
        print(f"\n{book.name} ({book.language}, {book.encoding}, {book.kind}, "
              f"{len(book.data)} bytes): {why}", file=out)
        print(f"  starts {book.data[:16].hex(' ')}", file=out)
        print(f"  detect: {book.detected}", file=out)
        for name, job in book.jobs.items():
            detail = f"; {job.detail}" if job.detail else ""
            print(f"  {name}: {job.outcome} (exit {job.returncode}{detail}): {job.message}",
                  file=out)
    for note in notes:
        print(f"\n{note}", file=out)


def write_report(books, failed, notes, path):
    failing = {book.name: why for book, why in failed}
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("file\tlanguage\tencoding\tkind\tsize\tbytes\tverdict\tfailure\tdetect\t"
                  "insert\treplace\tsource\n")
        for book in books:
            jobs = ["; ".join(filter(None, (job.outcome, f"exit {job.returncode}", job.detail,
                                            job.message))).replace("\t", " ").replace("\n", " ")
                    for job in (book.jobs.get("insert"), book.jobs.get("replace")) if job]
            jobs += [""] * (2 - len(jobs))
            out.write("\t".join([book.name, book.language, book.encoding, book.kind,
                                 book.size_class, str(len(book.data)), book.verdict,
                                 failing.get(book.name, ""), book.detected, *jobs,
                                 book.source]) + "\n")
        for note in notes:
            out.write(f"# {note}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("cli", help="juanzhi-cli to run")
    parser.add_argument("corpus", type=Path, help="folder with labels.tsv")
    parser.add_argument("--report", type=Path, help="write a line for each book here (TSV)")
    parser.add_argument("--make", action="store_true",
                        help="make the corpus into the folder first (make_corpus.py)")
    args = parser.parse_args()

    started = time.monotonic()
    if args.make:
        made = subprocess.run([sys.executable, str(Path(__file__).with_name("make_corpus.py")),
                               str(args.corpus)])
        if made.returncode == SKIP:
            print("encoding corpus skipped: its source packages are not installed "
                  "(fortunes-zh, manpages-zh)")
            return SKIP
        if made.returncode != 0:
            return made.returncode
    labels = args.corpus / "labels.tsv"
    if not labels.is_file():
        print(f"check_corpus: no {labels}; make the corpus first", file=sys.stderr)
        return 2
    rows = [line.rstrip("\n").split("\t")
            for line in labels.read_text(encoding="utf-8").splitlines()[1:] if line]
    books = [Book(args.corpus, row) for row in rows]
    cli = os.path.abspath(args.cli)

    with tempfile.TemporaryDirectory(prefix="juanzhi-corpus-") as scratch:
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            # The biggest first, so that no worker is left with one at the end.
            order = sorted(books, key=lambda book: -len(book.data))
            list(pool.map(lambda book: check_book(cli, book, scratch), order))

    failed, notes = failures(books)
    print_table(books, sys.stdout)
    print_failures(failed, notes, sys.stdout)
    if args.report:
        write_report(books, failed, notes, args.report)
    print(f"\n{len(books)} books, {len(failed)} failed, "
          f"{time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
