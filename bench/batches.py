#!/usr/bin/env python3
"""Times juanzhi-cli on whole collections against the standard tools.

A reader's real batch is thousands of books: "remove the advertising line
from all 5,000 of my books". Each job here runs over such a collection
with our program, with the standard tool and with the limit (copying or
moving the same files), in turns, each on freshly prepared input with the
disk's queue emptied first. Prints the medians, the ratios and the peak
memory of each program.

Run through bench/run.sh batches, which builds what is timed.
"""

import argparse
import os
import random
import shutil
import sys
import tempfile

from bench import (CRLF, Job, Writer, as_bytes, chinese_number, creation_probe, fresh_folder,
                   print_table, run_rounds, run_timed, write, SEED)

AD = "本书由某某小说网整理，更多好书请访问某某小说网"
NEW_AD = "本书由卷帙坊整理"
INSERTED = "本书由卷帙坊整理"


def gbk_latin(text):
    """A GBK text as the str that sed receives as those bytes."""
    return text.encode("gbk").decode("latin-1")


def make_books(writer, rng, folder, count, size, with_ad):
    """`count` books of about `size` bytes, each with one advertising line
    somewhere in its middle when `with_ad`; their names, relative."""
    os.makedirs(folder)
    names = []
    for number in range(count):
        book = writer.book(size, max(size // 10, 2_000))
        if with_ad:
            cut = book.find(CRLF, rng.randrange(len(book) // 4, len(book) // 2)) + len(CRLF)
            book = book[:cut] + AD.encode("gbk") + CRLF + book[cut:]
        name = f"b{number:05}.txt"
        write(os.path.join(folder, name), book)
        names.append(name)
    return names


def make_jobs(cli, work, rng, scale):
    writer = Writer(rng)
    print("Generating books ...", file=sys.stderr)
    sources = fresh_folder(os.path.join(work, "sources"))
    count = lambda n: max(1, n // scale)

    large = os.path.join(sources, "large")  # 2,000 books of 200 KB
    large_names = make_books(writer, rng, large, count(2_000), 200_000, True)
    small = os.path.join(sources, "small")  # 20,000 books of 20 KB
    small_names = make_books(writer, rng, small, count(20_000), 20_000, True)
    titled = os.path.join(sources, "titled")  # 50,000 books of 1 to 4 KB
    os.makedirs(titled)
    titled_names = []
    for number in range(count(50_000)):
        title = writer.words(3) + chinese_number(number + 1).encode("gbk")
        body = writer.text(rng.randint(1_000, 4_000))
        name = f"d{number:05}.txt"
        write(os.path.join(titled, name),
              "《".encode("gbk") + title + "》作者：佚名".encode("gbk") + CRLF + body)
        titled_names.append(name)
    huge = os.path.join(sources, "huge.txt")  # 200 MB, 20,000 chapters
    write(huge, writer.book(200_000_000 // scale, 10_000))

    runs_folder = tempfile.mkdtemp(prefix="runs-", dir=work)
    runs = [0]
    place = {}

    def fresh(name):
        return os.path.join(runs_folder, str(runs[0]), name)

    def prepare_with(setup):
        def prepare():
            runs[0] += 1
            os.makedirs(fresh(""))
            setup()
            # The copies just written go to the disk before the clock
            # starts, so that no run waits for another's writing.
            os.sync()
        return prepare

    def copy_of(source, key):
        def setup():
            place[key] = fresh(key)
            shutil.copytree(source, place[key])
            place["copies"] = fresh("copies")
            os.makedirs(place["copies"])
            place["moved"] = fresh("moved")
            os.makedirs(place["moved"])
        return setup

    def pieces_folder():
        place["pieces"] = fresh("pieces")
        os.makedirs(place["pieces"])
        place["copies"] = fresh("copies")
        os.makedirs(place["copies"])

    def merged_name():
        place["merged"] = fresh("merged.txt")
        place["copies"] = fresh("copies")
        os.makedirs(place["copies"])

    # Every command runs in the books' folder with their bare names: 50,000
    # full paths would not fit on one command line.
    def in_folder(key, command):
        return lambda: run_timed(command(), cwd=place[key])

    sed_replace = as_bytes("s/" + gbk_latin(AD) + "/" + gbk_latin(NEW_AD) + "/g")
    sed_insert = as_bytes("1a " + gbk_latin(INSERTED))
    heading = as_bytes("^" + gbk_latin("第") + ".*" + gbk_latin("章"))
    rename_loop = (
        'for f in *.txt; do IFS= read -r line < "$f"; t=${line#*$1}; t=${t%$2*}; '
        'mv -n -- "$f" "$t.txt"; done')
    open_title, close_title = as_bytes(gbk_latin("《")), as_bytes(gbk_latin("》"))

    def merge_cat():
        with open(place["merged"], "wb") as output:
            return run_timed(["cat", *large_names], stdout=output, cwd=large)

    def replace_job(name, key, source, names):
        return Job(name, "sed -i (C locale)",
                   in_folder(key, lambda: [cli, "replace", "--search", AD, "--with", NEW_AD,
                                           *names]),
                   in_folder(key, lambda: ["sed", "-i", sed_replace, *names]),
                   in_folder(key, lambda: ["cp", *names, place["copies"]]),
                   prepare=prepare_with(copy_of(source, key)))

    return [
        replace_job(f"replace a line, {count(2_000):,} × 200 KB", "large", large, large_names),
        replace_job(f"replace a line, {count(20_000):,} × 20 KB", "small", small, small_names),
        Job(f"insert 2nd line, {count(2_000):,} × 200 KB", "sed -i '1a …'",
            in_folder("large", lambda: [cli, "insert", "--second-line", "--text", INSERTED,
                                        *large_names]),
            in_folder("large", lambda: ["sed", "-i", sed_insert, *large_names]),
            in_folder("large", lambda: ["cp", *large_names, place["copies"]]),
            prepare=prepare_with(copy_of(large, "large"))),
        Job(f"merge {count(2_000):,} × 200 KB", "cat",
            lambda: run_timed([cli, "merge", "-o", place["merged"], *large_names], cwd=large),
            merge_cat,
            lambda: run_timed(["cp", *large_names, place["copies"]], cwd=large),
            prepare=prepare_with(merged_name)),
        Job(f"rename {count(50_000):,} small books", "sh: read + mv -n",
            in_folder("titled", lambda: [cli, "rename", *titled_names]),
            in_folder("titled", lambda: ["bash", "-c", rename_loop, "rename", open_title,
                                         close_title]),
            in_folder("titled", lambda: ["mv", "-t", place["moved"], *titled_names]),
            limit_name="mv",
            prepare=prepare_with(copy_of(titled, "titled"))),
        Job(f"split {200 // scale} MB, ~{20_000 // scale:,} chapters", "csplit",
            lambda: run_timed([cli, "split", "--name", "卷", "--out", place["pieces"], huge]),
            lambda: run_timed(["csplit", "-s", "-z", "-f", os.path.join(place["pieces"], "piece"),
                               huge, b"/" + heading + b"/", "{*}"]),
            lambda: run_timed(["cp", huge, place["copies"]]),
            prepare=prepare_with(pieces_folder)),
    ], runs_folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the juanzhi-cli to time")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", help="a folder for the books (default: a new one under /var/tmp)")
    parser.add_argument("--only", help="time only the jobs whose name starts with one of these "
                        "(separated by commas)")
    parser.add_argument("--scale", type=int, default=1,
                        help="divide every collection by this (for a quick look)")
    arguments = parser.parse_args()

    work = arguments.work or tempfile.mkdtemp(prefix="juanzhi-batches-", dir="/var/tmp")
    os.makedirs(work, exist_ok=True)
    per_file = creation_probe(work)
    if per_file > 0.05:
        print(f"Warning: creating a file in {work} takes {per_file:.2f} ms; the figures will be "
              "inflated.", file=sys.stderr)
    jobs, runs_folder = make_jobs(os.path.abspath(arguments.cli), work, random.Random(SEED),
                                  arguments.scale)
    if arguments.only:
        prefixes = arguments.only.split(",")
        jobs = [job for job in jobs if any(job.name.startswith(p) for p in prefixes)]

    # Each run leaves hundreds of megabytes; the next job's start should
    # not wait for them.
    run_rounds(jobs, arguments.rounds, between_jobs=os.sync)
    print_table(jobs, arguments.rounds)
    shutil.rmtree(runs_folder, ignore_errors=True)
    if not arguments.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
