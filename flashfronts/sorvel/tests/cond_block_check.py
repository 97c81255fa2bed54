#!/usr/bin/env python3
"""Checks the block layout of a conditioned S-record file.

    cond_block_check.py FILE BLOCK_ALIGN LINE_ALIGN

BLOCK_ALIGN counts characters of the file, LINE_ALIGN data bytes (both in C
notation, 0x for hex). The file passes when
- it is a sequence of lines that each end with CR LF: S1, S2, S3 or S9
  records whose count field matches their length, or empty lines;
- every multiple of BLOCK_ALIGN inside the file is at a line start, so no
  record line spans a boundary;
- empty lines come only in one run right before a boundary, and only where
  the record after the boundary would not have fitted in front of it;
- records are the 32-byte pieces of each run of contiguous data, counted
  from the run's start; a piece cut at a boundary has a first part of the
  largest multiple of LINE_ALIGN bytes that fitted in front of it, its
  second part starts the next block, and both parts have the same type; a
  piece that follows empty lines uncut had no LINE_ALIGN bytes' room there;
- the file length is the sum of the record lengths plus 2 per empty line;
- the last line is the end record S9030000FC.
Exit code 0 when it passes, 1 with one line per fault (at most 20) when not,
2 for a usage error.
"""
import sys

ADDR_DIGITS = {"1": 4, "2": 6, "3": 8, "9": 4}
MAX_RECORD_DATA = 32


def parse_lines(data, faults):
    """[(offset, text)] for every CR LF line; text without the CR LF."""
    lines = []
    pos = 0
    while pos < len(data):
        end = data.find(b"\r\n", pos)
        if end < 0:
            faults.append("offset %d: line without CR LF at the end of the file" % pos)
            break
        text = data[pos:end]
        if b"\n" in text or b"\r" in text:
            faults.append("offset %d: bare CR or LF inside a line" % pos)
        lines.append((pos, text.decode("ascii", "replace")))
        pos = end + 2
    return lines


def record_fields(offset, text, faults):
    """(type, address, number of data bytes) of a record line, or None."""
    if len(text) < 4 or text[0] != "S" or text[1] not in ADDR_DIGITS:
        faults.append("offset %d: not an S1/S2/S3/S9 record: %r" % (offset, text[:20]))
        return None
    digits = ADDR_DIGITS[text[1]]
    try:
        count = int(text[2:4], 16)
        addr = int(text[4:4 + digits], 16)
    except ValueError:
        faults.append("offset %d: bad hex digits in %r" % (offset, text[:20]))
        return None
    if len(text) != 4 + 2 * count:
        faults.append("offset %d: count %d does not match the line length %d" % (offset, count, len(text)))
        return None
    return text[1], addr, count - digits // 2 - 1


def check(data, block, line_align):
    faults = []
    lines = parse_lines(data, faults)
    starts = {off for off, _ in lines}
    for boundary in range(block, len(data), block):
        if boundary not in starts:
            faults.append("boundary %d is not at a line start" % boundary)

    records = []   # (index in lines, offset, type, address, data bytes)
    record_chars = 0
    empty = 0
    for i, (off, text) in enumerate(lines):
        if text == "":
            empty += 1
            continue
        fields = record_fields(off, text, faults)
        if fields is not None:
            records.append((i, off) + fields)
        record_chars += len(text) + 2
    if len(data) != record_chars + 2 * empty:
        faults.append("file length %d is not records %d + 2 x %d empty lines" % (len(data), record_chars, empty))

    # Empty lines: one run right before a boundary, and only when the next
    # record would not have fitted there.
    fillers = []   # (start, end) of the runs of empty lines
    i = 0
    while i < len(lines):
        if lines[i][1] != "":
            i += 1
            continue
        run_start = lines[i][0]
        while i < len(lines) and lines[i][1] == "":
            i += 1
        run_end = lines[i][0] if i < len(lines) else len(data)
        if run_end % block != 0 or run_end == len(data):
            faults.append("empty lines at %d..%d do not end at a block boundary" % (run_start, run_end))
        elif run_end - run_start >= block:
            faults.append("empty lines at %d..%d fill a whole block" % (run_start, run_end))
        elif len(lines[i][1]) + 2 <= run_end - run_start:
            faults.append("the record at %d would have fitted before the boundary" % run_end)
        else:
            fillers.append((run_start, run_end))

    # Cut records. Without cuts every run of contiguous data is written in
    # pieces of 32 bytes from its start; a record that begins inside such a
    # piece is the second part of a cut one.
    data_records = [r for r in records if r[2] != "9"]
    piece_starts = set()
    run_start = None
    for k, (_, off, rtype, addr, n) in enumerate(data_records):
        prev = data_records[k - 1] if k > 0 else None
        if prev is None or prev[3] + prev[4] != addr:
            run_start = addr
        piece = run_start + (addr - run_start) // MAX_RECORD_DATA * MAX_RECORD_DATA
        if (addr + n - 1 - run_start) // MAX_RECORD_DATA != (addr - run_start) // MAX_RECORD_DATA:
            faults.append("record at %d holds bytes of two 32-byte pieces" % off)
        if addr == piece:
            piece_starts.add(off)
            continue
        _, prev_off, prev_type, prev_addr, prev_n = prev
        if prev_addr != piece:
            faults.append("record at %d: a piece cut more than once" % off)
        if prev_n % line_align != 0:
            faults.append("record at %d cut after %d bytes, not a multiple of %d" % (prev_off, prev_n, line_align))
        if off % block != 0:
            faults.append("second part of the record at %d does not start a block (offset %d)" % (prev_off, off))
        boundary = (prev_off // block + 1) * block
        if prev_off + ADDR_DIGITS[prev_type] + 8 + 2 * (prev_n + line_align) <= boundary:
            faults.append("record at %d cut after %d bytes, though more would have fitted" % (prev_off, prev_n))
        if rtype != prev_type:
            faults.append("record at %d: parts of types S%s and S%s" % (prev_off, prev_type, rtype))

    # A whole piece after empty lines: it was not cut, so not even LINE_ALIGN
    # of its bytes may have fitted in front of the boundary.
    by_offset = {r[1]: r for r in data_records}
    for run_start, run_end in fillers:
        if run_end not in piece_starts:
            continue  # the end record, or the second part of a cut record
        _, _, rtype, _, n = by_offset[run_end]
        frame = ADDR_DIGITS[rtype] + 8  # S, type, count, checksum, CR LF
        if n > line_align and frame + 2 * line_align <= run_end - run_start:
            faults.append("the record at %d was not cut though %d of its bytes fitted before the boundary"
                          % (run_end, line_align))

    if not lines or lines[-1][1] != "S9030000FC":
        faults.append("the last line is not S9030000FC")
    return faults


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    faults = check(data, int(argv[2], 0), int(argv[3], 0))
    for line in faults[:20]:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
