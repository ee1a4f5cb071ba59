#!/usr/bin/env python3
"""How the time of juanzhi-cli grows with the work, against the standard tools.

Two series, each point timed with our program and with the standard tool in
turns, on freshly prepared input with the disk's queue emptied first:

- replace one line in 10 to 50,000 books of 20 KB (against sed -i): the
  time per book should stay flat;
- replace, split and merge on 1 MB to 1 GB of text (against sed -i, csplit
  and cat): the time per megabyte should stay flat.

Prints a table of times, times per unit and peak memory, and draws them
(growth.png, with matplotlib). Run through bench/run.sh growth.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile

from bench import (CRLF, HERO, NEW_HERO, Writer, as_bytes, creation_probe, fresh_folder, run_timed,
                   write, SEED)
from batches import AD, NEW_AD, gbk_latin, make_books

BOOK_COUNTS = [10, 100, 1_000, 10_000, 50_000]
SIZES_MB = [1, 10, 100, 1_000]
MB = 1_000_000


class Point:
    """One amount of work, timed with ours and with the tool."""

    def __init__(self, series, amount, ours, theirs, prepare):
        self.series, self.amount = series, amount
        self.commands = {"ours": ours, "theirs": theirs}
        self.prepare = prepare
        self.times = {"ours": [], "theirs": []}
        self.memory = {"ours": 0.0, "theirs": 0.0}

    def run_round(self, order):
        for kind in order:
            self.prepare()
            os.sync()
            elapsed, memory = self.commands[kind]()
            self.times[kind].append(elapsed)
            self.memory[kind] = max(self.memory[kind], memory)

    def median(self, kind):
        return statistics.median(self.times[kind])


SERIES = {
    # name: (tool, unit, what the amount counts)
    "replace, books": ("sed -i", "book", "books of 20 KB"),
    "replace, size": ("sed -i", "MB", "MB, one book"),
    "split, size": ("csplit", "MB", "MB, chapters of 10 KB"),
    "merge, size": ("cat", "MB", "MB, ten books"),
}


def make_points(cli, work, rng, largest_mb, most_books):
    writer = Writer(rng)
    sources = fresh_folder(os.path.join(work, "sources"))
    runs_folder = tempfile.mkdtemp(prefix="runs-", dir=work)
    runs = [0]
    place = {}

    def fresh(name):
        return os.path.join(runs_folder, str(runs[0]), name)

    def prepared(setup):
        def prepare():
            runs[0] += 1
            os.makedirs(fresh(""))
            setup()
        return prepare

    def copy_tree(source):
        def setup():
            place["books"] = fresh("books")
            shutil.copytree(source, place["books"])
        return setup

    def copy_file(source):
        def setup():
            place["book"] = fresh("book.txt")
            shutil.copyfile(source, place["book"])
        return setup

    def new_folder():
        place["pieces"] = fresh("pieces")
        os.makedirs(place["pieces"])

    def new_output():
        place["merged"] = fresh("merged.txt")

    points = []
    sed_ad = as_bytes("s/" + gbk_latin(AD) + "/" + gbk_latin(NEW_AD) + "/g")
    sed_hero = as_bytes("s/" + HERO.decode("latin-1") + "/" + NEW_HERO.decode("latin-1") + "/g")
    heading = as_bytes("^" + gbk_latin("第") + ".*" + gbk_latin("章"))

    print("Generating books ...", file=sys.stderr)
    for count in [n for n in BOOK_COUNTS if n <= most_books]:
        folder = os.path.join(sources, f"books{count}")
        names = make_books(writer, rng, folder, count, 20_000, True)
        points.append(Point(
            "replace, books", count,
            lambda names=names: run_timed([cli, "replace", "--search", AD, "--with", NEW_AD,
                                           *names], cwd=place["books"]),
            lambda names=names: run_timed(["sed", "-i", sed_ad, *names], cwd=place["books"]),
            prepared(copy_tree(folder))))

    for size in [s for s in SIZES_MB if s <= largest_mb]:
        book = os.path.join(sources, f"book{size}.txt")
        write(book, writer.book(size * MB, 10_000))
        points.append(Point(
            "replace, size", size,
            lambda: run_timed([cli, "replace", "--search", "林风", "--with", "萧云",
                               place["book"]]),
            lambda: run_timed(["sed", "-i", sed_hero, place["book"]]),
            prepared(copy_file(book))))
        points.append(Point(
            "split, size", size,
            lambda book=book: run_timed([cli, "split", "--name", "卷", "--out", place["pieces"],
                                         book]),
            lambda book=book: run_timed(["csplit", "-s", "-z", "-f",
                                         os.path.join(place["pieces"], "piece"), book,
                                         b"/" + heading + b"/", "{*}"]),
            prepared(new_folder)))
        parts_folder = os.path.join(sources, f"parts{size}")
        os.makedirs(parts_folder)
        parts = []
        for number in range(10):
            part = os.path.join(parts_folder, f"part{number}.txt")
            write(part, writer.book(size * MB // 10, 10_000))
            parts.append(part)

        def merge_cat(parts=parts):
            with open(place["merged"], "wb") as output:
                return run_timed(["cat", *parts], stdout=output)

        points.append(Point(
            "merge, size", size,
            lambda parts=parts: run_timed([cli, "merge", "-o", place["merged"], *parts]),
            merge_cat,
            prepared(new_output)))
    return points, runs_folder


def table(points):
    lines = ["| series | work | ours, ms | tool | tool, ms | ours / tool | ours per unit "
             "| tool per unit | memory: ours | tool |",
             "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|"]
    for point in points:
        tool, unit, counted = SERIES[point.series]
        ours, theirs = point.median("ours"), point.median("theirs")
        lines.append(
            f"| {point.series} | {point.amount:,} {counted} | {ours:.0f} | {tool} | {theirs:.0f} "
            f"| {ours / theirs:.2f} | {ours / point.amount:.2f} ms/{unit} "
            f"| {theirs / point.amount:.2f} ms/{unit} "
            f"| {point.memory['ours']:.1f} | {point.memory['theirs']:.1f} |")
    return "\n".join(lines)


def plot(points, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, (by_books, by_size) = plt.subplots(1, 2, figsize=(12, 4.8))
    colours = {"replace": "tab:blue", "split": "tab:orange", "merge": "tab:green"}
    for series, axes in (("replace, books", by_books), ("replace, size", by_size),
                         ("split, size", by_size), ("merge, size", by_size)):
        chosen = [p for p in points if p.series == series]
        if not chosen:
            continue
        tool, unit, _ = SERIES[series]
        job = series.split(",")[0]
        amounts = [p.amount for p in chosen]
        axes.plot(amounts, [p.median("ours") / p.amount for p in chosen], "o-",
                  color=colours[job], label=f"{job}: juanzhi-cli")
        axes.plot(amounts, [p.median("theirs") / p.amount for p in chosen], "s--",
                  color=colours[job], alpha=0.6, label=f"{job}: {tool}")
    # Both scales logarithmic: small batches are mostly the program's start
    # and one wait for the disk, which would flatten the rest.
    by_books.set(xscale="log", yscale="log", xlabel="books (20 KB each)", ylabel="ms per book",
                 title="Replace one line in many books")
    by_size.set(xscale="log", yscale="log", xlabel="MB of text", ylabel="ms per MB",
                title="One large text: replace, split, merge")
    for axes in (by_books, by_size):
        axes.grid(True, which="both", alpha=0.3)
        axes.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the juanzhi-cli to time")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", help="a folder for the books (default: a new one under /var/tmp)")
    parser.add_argument("--largest", type=int, default=SIZES_MB[-1], help="largest text, in MB")
    parser.add_argument("--most-books", type=int, default=BOOK_COUNTS[-1])
    parser.add_argument("--plot", default=os.path.join(os.path.dirname(__file__), "growth.png"))
    arguments = parser.parse_args()

    work = arguments.work or tempfile.mkdtemp(prefix="juanzhi-growth-", dir="/var/tmp")
    os.makedirs(work, exist_ok=True)
    if creation_probe(work) > 0.05:
        print(f"Warning: creating files in {work} is slow; the figures will be inflated.",
              file=sys.stderr)
    points, runs_folder = make_points(os.path.abspath(arguments.cli), work, random.Random(SEED),
                                      arguments.largest, arguments.most_books)
    for round_number in range(arguments.rounds):
        print(f"Round {round_number + 1} of {arguments.rounds} ...", file=sys.stderr)
        order = ["ours", "theirs"] if round_number % 2 == 0 else ["theirs", "ours"]
        for point in points:
            point.run_round(order)

    print(f"Medians of {arguments.rounds} interleaved rounds; peak memory in MiB.\n")
    print(table(points))
    plot(points, arguments.plot)
    print(f"\nPlot: {arguments.plot}")
    shutil.rmtree(runs_folder, ignore_errors=True)
    if not arguments.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
