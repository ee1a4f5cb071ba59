#!/usr/bin/env python3
"""Times juanzhi-cli split on a 200 MB book of web-novel chapters: the
preview (--list) by the specified rule, by the 章节回 rule and by the
automatic choice, and the split itself by the specified rule and by the
automatic choice. Prints the median of each over the rounds, in seconds."""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time


def make_book(path, megabytes):
    random.seed(1)
    words = "天色已晚少年入山山中有一老人名叫白石他说道你来了我等你很久了风雪夜归人江湖路远"
    size = 0
    number = 0
    with open(path, "wb") as book:
        while size < megabytes * 1024 * 1024:
            number += 1
            part = "第%d章 %s\r\n" % (number, "".join(random.choice(words) for _ in range(6)))
            for _ in range(random.randint(20, 60)):
                part += "　　" + "".join(random.choice(words)
                                       for _ in range(random.randint(10, 150))) + "。\r\n"
            data = part.encode("gbk")
            book.write(data)
            size += len(data)
    return number


def timed(arguments, cwd):
    start = time.perf_counter()
    subprocess.run(arguments, cwd=cwd, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--megabytes", type=int, default=200)
    arguments = parser.parse_args()
    work = tempfile.mkdtemp(prefix="juanzhi-split-rules-")
    try:
        book = os.path.join(work, "book.txt")
        chapters = make_book(book, arguments.megabytes)
        runs = {
            "preview, specified rule": ["split", "--list", book],
            "preview, chapters rule": ["split", "--list", "--rule", "chapters", book],
            "preview, automatic": ["split", "--list", "--rule", "auto", book],
            "split, specified rule": ["split", "--out", "pieces", book],
            "split, automatic": ["split", "--rule", "auto", "--out", "pieces", book],
        }
        print(f"{arguments.megabytes} MB, {chapters} chapters; median of {arguments.rounds}")
        for name, command in runs.items():
            seconds = []
            for _ in range(arguments.rounds):
                pieces = os.path.join(work, "pieces")
                shutil.rmtree(pieces, ignore_errors=True)
                os.makedirs(pieces)
                seconds.append(timed([arguments.cli, *command], work))
            print(f"  {name:26} {statistics.median(seconds):6.2f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
