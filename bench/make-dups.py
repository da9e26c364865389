#!/usr/bin/env python3
# Seeded duplicate workload: FILES files of 1,000,000-2,500,000 bytes in 30
# folders; 40 % are byte-for-byte copies of earlier files, 10 % share the size
# and the first and last 32 KiB of an earlier file but differ in the middle.
# Usage: make-dups.py DIR [FILES]
import os, random, sys

root = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
rng = random.Random(19)
os.makedirs(root, exist_ok=True)
originals = []
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 30))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "f%05d.bin" % i)
    roll = rng.random()
    if originals and roll < 0.40:
        data = open(rng.choice(originals), "rb").read()
    elif originals and roll < 0.50:
        data = bytearray(open(rng.choice(originals), "rb").read())
        mid = len(data) // 2
        data[mid:mid + 16] = rng.randbytes(16)
        data = bytes(data)
    else:
        data = rng.randbytes(rng.randint(1_000_000, 2_500_000))
        originals.append(path)
    with open(path, "wb") as f:
        f.write(data)
open(os.path.join(root, ".complete"), "w").close()
