#!/usr/bin/env python3
"""How fast `juanzhi-cli detect` finds books' encodings.

Times `detect` over 10,000 small books (GBK, UTF-8 and Big5, 1 to 4 KB),
and over one 200 MB GBK book against `cat` reading the same bytes, into
/dev/null and into a pipe that `wc -c` reads; the page cache is warm for
all of them. With --before, the same for another build of the
program (an older one, say), in turns with this one.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

COMMON = ("的一是不了人我在有他这中大来上个国到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴")


def chinese(rng, size):
    text = []
    length = 0
    while length < size:
        line = "".join(rng.choice(COMMON) for _ in range(rng.randint(10, 60))) + "。\r\n"
        text.append(line)
        length += len(line) * 2
    return "".join(text)


def write_books(folder, count, seed=7):
    rng = random.Random(seed)
    paths = []
    encodings = ["gbk", "utf-8", "big5"]
    for i in range(count):
        encoding = encodings[i % len(encodings)]
        text = "《书" + str(i) + "》\r\n" + chinese(rng, rng.randint(1024, 4096))
        data = text.encode(encoding, errors="replace")
        path = os.path.join(folder, f"b{i:05}.txt")
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    return paths


def write_large(path, size, seed=11):
    rng = random.Random(seed)
    block = chinese(rng, 1 << 20).encode("gbk")
    with open(path, "wb") as out:
        written = 0
        while written < size:
            out.write(block)
            written += len(block)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--before", help="another juanzhi-cli to compare with")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--work", help="where the books are made (a temporary folder by default)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(dir=args.work) as work:
        books = write_books(work, 10000)
        large = os.path.join(work, "large.txt")
        write_large(large, 200 << 20)
        programs = [("this build", args.cli)] + ([("before", args.before)] if args.before else [])
        rows = {}
        for _ in range(args.rounds):
            for name, cli in programs:
                rows.setdefault((name, "10,000 books"), []).append(
                    timed([cli, "detect", *books]))
                rows.setdefault((name, "a 200 MB book"), []).append(timed([cli, "detect", large]))
            rows.setdefault(("cat > /dev/null", "a 200 MB book"), []).append(timed(["cat", large]))
            rows.setdefault(("cat | wc -c", "a 200 MB book"), []).append(
                timed(["sh", "-c", 'cat "$1" | wc -c', "sh", large]))
        print(f"Medians of {args.rounds} interleaved rounds, in ms.")
        print()
        print("| program | input | ms |")
        print("|---|---|---|")
        for (name, what), times in rows.items():
            print(f"| {name} | {what} | {statistics.median(times):.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
