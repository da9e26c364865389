#!/usr/bin/env bash
# A run that moves a person's items in batches on another thread puts each
# item on record in the history's journal from that thread, right after its
# move and before the next (HistoryJournal::recordEntry, or a swap's intent
# through DuplicateResolver::recorded / recordIntent): a kill then loses at
# most the item in flight. The main thread only adopts what was journaled.
#
# Checked here: every background task of src/model (QtConcurrent::run) whose
# work, with the functions of its own file it calls, loops over items and
# moves them must also journal. Run by ctest; prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
command -v python3 >/dev/null || { echo "python3 is needed for this check"; exit 1; }
python3 - "$root" <<'PY'
import re, sys, pathlib

root = pathlib.Path(sys.argv[1])
# What moves a person's item, or changes where its bytes are.
MOVES = re.compile(r'\b(cleanRunPerform|Cleaner::perform|Mover::move|moveBack|platform::moveToTrash|'
                   r'Cleaner::moveToTrash|mergeIntoClone|DuplicateResolver::merge|removeDownload|'
                   r'Elevation::current\(\)->trash)\s*\(')
JOURNALS = re.compile(r'\b(HistoryJournal::record(Entry|Entries|Intent)|DuplicateResolver::recorded)\s*\(')
LOOP = re.compile(r'\b(for|while)\s*\(')

def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'"(\\.|[^"\\\n])*"', '""', text)

def balanced(text, start, open_, close):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_:
            depth += 1
        elif text[i] == close:
            depth -= 1
            if depth == 0:
                return text[start:i + 1]
    return text[start:]

def functions(text):
    out = {}
    for m in re.finditer(r'^[A-Za-z][\w:<>,\s\*&]*?\b(\w+)\s*\([^;{}]*\)\s*(const\s*)?(noexcept\s*)?\{', text, re.M):
        out.setdefault(m.group(1), []).append(balanced(text, m.end() - 1, '{', '}'))
    return out

def expand(body, funcs, seen):
    # A move itself is a leaf: what it does inside is not the run's loop.
    parts = [body]
    for name in set(re.findall(r'\b(\w+)\s*[<(]', body)):
        if name in funcs and name not in seen and not MOVES.search(name + '('):
            seen.add(name)
            for b in funcs[name]:
                parts.append(expand(b, funcs, seen))
    return '\n'.join(parts)

def loop_bodies(text):
    for m in LOOP.finditer(text):
        head = balanced(text, text.index('(', m.start()), '(', ')')
        rest = m.start() + text[m.start():].index('(') + len(head)
        body_start = len(text[:rest]) + (len(text[rest:]) - len(text[rest:].lstrip()))
        if body_start < len(text) and text[body_start] == '{':
            yield balanced(text, body_start, '{', '}')
        else:
            yield text[body_start:text.find(';', body_start) + 1]

def moves_in_loop(text, funcs, seen):
    # A move inside a loop of the task, or of a function of the file it calls;
    # or a move handed to such a function (a callback it calls per item).
    if any(MOVES.search(expand(b, funcs, set(seen))) for b in loop_bodies(text)):
        return True
    for m in re.finditer(r'\b(\w+)\s*(<[^;{}()]*>)?\s*\(', text):
        name = m.group(1)
        if name not in funcs or name in seen or MOVES.search(name + '('):
            continue
        args = balanced(text, text.index('(', m.end() - 1), '(', ')')
        bodies = funcs[name]
        if MOVES.search(args) and any(LOOP.search(b) for b in bodies):
            return True
        seen.add(name)
        if any(moves_in_loop(b, funcs, seen) for b in bodies):
            return True
    return False

bad = []
for path in sorted((root / 'src' / 'model').rglob('*.cpp')):
    text = strip(path.read_text(errors='replace'))
    funcs = functions(text)
    for m in re.finditer(r'QtConcurrent::run\s*\(', text):
        arg = balanced(text, m.end() - 1, '(', ')')
        work = arg
        named = re.fullmatch(r'\(\s*(?:[^,()]*,\s*)?(\w+)\s*\)', arg)
        if named:  # a lambda made before: auto work = [...] { ... };
            d = list(re.finditer(r'\bauto\s+' + named.group(1) + r'\s*=\s*\[', text[:m.start()]))
            if d:
                work = balanced(text, text.index('{', d[-1].end()), '{', '}')
        whole = expand(work, funcs, set())
        if moves_in_loop(work, funcs, set()) and not JOURNALS.search(whole):
            line = text[:m.start()].count('\n') + 1
            bad.append(f'{path.relative_to(root)}:{line}')
if bad:
    print('These background tasks move items in a loop without putting each on record in the history\'s journal '
          'from the moving thread (HistoryJournal::recordEntry right after each move, before the next):')
    print('\n'.join(bad))
    sys.exit(1)
print('src/model: every batched move journals each item from the thread that moved it')
PY
