#!/usr/bin/env python3
"""Asks `juanzhi-cli detect` about thousands of runs of 2 to 6 characters
cut from the corpus's sources: Chinese in GBK and Big5, Korean words in
CP949, Japanese runs (kanji alone, or with kana) in EUC-JP and Shift-JIS,
Russian words and phrases of up to 16 letters in KOI8-R and Windows-1251.
Prints, for each encoding, how many `detect` calls sure GBK, GB18030 or
Big5 when the run is in another encoding (what a job would write wrong),
and how many Chinese runs it refuses. Not a test: titles this short often
read as common characters in two scripts, and there is no right share of
them to refuse.

    python3 tests/corpus/short_runs.py build/src/cli/juanzhi-cli [--work DIR]
"""

import argparse
import collections
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_corpus  # noqa: E402  (beside this script)

HAN = "[\u4e00-\u9fff]+"
HANGUL = "[\uac00-\ud7a3]+"
JAPANESE = "[\u3041-\u30fa\u4e00-\u9fff]+"
CYRILLIC = "[\u0410-\u044f\u0401\u0451]+(?: [\u0410-\u044f\u0401\u0451]+)*"
CHINESE_LABELS = {"gbk": "GBK", "big5": "Big5"}


def runs(pools, pattern, rng, low=2, high=6, count=3000):
    """Up to `count` distinct runs of `low` to `high` characters."""
    found = set()
    for pool in pools:
        for doc in pool:
            for match in re.finditer(pattern, "\n".join(doc.lines)):
                run = match.group(0)
                if len(run) >= low:
                    length = rng.randint(low, min(high, len(run)))
                    start = rng.randint(0, len(run) - length)
                    found.add(run[start:start + length])
    found = sorted(found)
    rng.shuffle(found)
    return found[:count]


def samples(pools):
    rng = random.Random(7)
    simplified = runs(pools["zh-Hans"], HAN, rng)
    traditional = runs(pools["zh-Hant"], HAN, rng)
    korean = runs(pools.get("ko", []), HANGUL, rng, low=1)
    japanese = runs(pools.get("ja", []), JAPANESE, rng, low=1) + \
        runs(pools.get("ja", []), HAN, rng)
    result = [("gbk", text) for text in simplified + traditional]
    result += [("big5", text) for text in traditional + simplified]
    result += [("cp949", text) for text in korean]
    result += [(codec, text) for text in japanese for codec in ("euc_jp", "shift_jis")]
    russian = runs(pools.get("ru", []), CYRILLIC, rng, high=16)
    result += [(codec, text) for text in russian for codec in ("koi8_r", "cp1251")]
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("--work", help="where the runs are written (a temporary folder by default)")
    args = parser.parse_args()
    pools = make_corpus.read_sources()
    if pools is None:
        return make_corpus.SKIP
    wrong = collections.Counter()
    refused = collections.Counter()
    total = collections.Counter()
    examples = collections.defaultdict(list)
    with tempfile.TemporaryDirectory(dir=args.work) as work:
        written = []
        for number, (codec, text) in enumerate(samples(pools)):
            try:
                data = text.encode(codec)
            except UnicodeEncodeError:
                continue
            path = os.path.join(work, f"{number}.txt")
            with open(path, "wb") as out:
                out.write(data)
            written.append((path, codec, text))
        said = {}
        for start in range(0, len(written), 2000):  # within any command line's length
            part = [path for path, _, _ in written[start:start + 2000]]
            out = subprocess.run([args.cli, "detect", *part], capture_output=True, text=True).stdout
            for line in out.splitlines():
                name, _, answer = line.partition(": ")
                said[os.path.basename(name)] = answer
        for path, codec, text in written:
            answer = said.get(os.path.basename(path), "")
            total[codec] += 1
            sure = not answer.startswith("编码")
            decided = next((label for label in ("GB18030", "GBK", "Big5") if answer.startswith(label)),
                           None)
            truth = CHINESE_LABELS.get(codec)
            if sure and decided and decided != truth:
                wrong[codec] += 1
                examples[codec].append(text)
            elif truth and not (sure and decided):
                refused[codec] += 1
    print("encoding   runs  taken for another encoding  Chinese refused")
    for codec in total:
        print(f"{codec:9} {total[codec]:5}  {wrong[codec]:26}  {refused[codec]:15}")
    for codec, texts in examples.items():
        print(f"{codec}: {' '.join(texts[:10])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
