#!/usr/bin/env python3
"""Makes a reproducible synthetic folder tree: FILES files spread over nested
folders with realistic name lengths and small sizes. Usage: make-tree.py DIR FILES"""
import os
import random
import sys

def main():
    root, total = sys.argv[1], int(sys.argv[2])
    rng = random.Random(42)
    os.makedirs(root, exist_ok=True)
    made = 0
    words = ["cache", "data", "img", "photo", "notes", "report", "build", "src", "lib", "module",
             "assets", "video", "music", "archive", "backup", "project", "tmp", "logs", "docs", "test"]
    exts = [".txt", ".jpg", ".png", ".js", ".c", ".h", ".json", ".log", ".md", ".bin"]
    buf = bytes(range(256)) * 64  # 16 KiB
    folders = [root]
    while made < total:
        parent = rng.choice(folders[-200:]) if len(folders) > 1 else root
        depth = parent.count(os.sep) - root.count(os.sep)
        if depth > 12:
            parent = root
        name = "%s-%d" % (rng.choice(words), len(folders))
        folder = os.path.join(parent, name)
        os.mkdir(folder)
        folders.append(folder)
        for i in range(min(rng.randint(5, 40), total - made)):
            fname = "%s_%04d%s" % (rng.choice(words), i, rng.choice(exts))
            with open(os.path.join(folder, fname), "wb") as f:
                f.write(buf[: rng.choice([0, 100, 900, 3000, 5000, 12000, 16000])])
            made += 1
    with open(os.path.join(root, ".complete"), "w") as f:
        f.write(str(total))

if __name__ == "__main__":
    main()
