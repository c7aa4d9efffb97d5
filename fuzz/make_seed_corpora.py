#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a well-formed input (or one that stops at a chosen place), so
fuzzing starts from the formats rather than from nothing. Run it again after
changing it; the files it writes are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"\xff"  # the field separator of the targets' inputs


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- DVR protocol pieces ---------------------------------------------------


def reply_header(result, length, code=0):
    return struct.pack("<iIi", result, length, code)[:4] + b"\0" * 4 + struct.pack("<Ii", length, code) + b"\0" * 112


def frame_desc(video, audio=0, channel=0, frame_type=0, rate=0, resolution=2, pal=0):
    word0 = ((video << 2) & 0xFFFFF0) | ((audio >> 10) & 0xF) | (channel & 0x3F) << 24 | (frame_type & 3) << 30
    word1 = (rate & 0xF) << 24 | (resolution & 7) << 28 | (1 if pal else 0) << 31
    return struct.pack("<II", word0, word1)


def frame(video, audio=0, channel=0, frame_type=0, rate=0, fill=0x11):
    """Descriptor, video (video bytes in all, descriptor included) and audio."""
    body = bytes([0, 0, 0, 1, 0x65]) + bytes([fill]) * (video - 8 - 5)
    return frame_desc(video, audio, channel, frame_type, rate) + body + bytes([0x22]) * audio


def live_packets(data, packet_size=64):
    out = b""
    for at in range(0, len(data), packet_size - 8):
        piece = data[at:at + packet_size - 8]
        out += b"\0\0" + struct.pack(">H", len(piece) + 8) + b"\0" * 4 + piece
    return out


# ---- recordings ------------------------------------------------------------


def recording(frames, pal=0, resolution=2, rate=0, rate_of_group=None):
    """A .264 recording of (video, audio) sizes."""
    out = b"\0" * 32
    for i, (video, audio) in enumerate(frames):
        if i % 30 == 0:
            group_rate = rate_of_group(i // 30) if rate_of_group else rate
            out += bytes([0, pal, resolution, group_rate]) + b"\0" * 28
        out += struct.pack("<I", (video + 8) * 4 + audio // 1024) + b"\0" * 4
        out += frame(video, audio, frame_type=0 if i % 30 == 0 else 1)
    return out


def main():
    # DVR protocol codec: any bytes go to every parser.
    write("dvr_protocol", "reply_header", reply_header(1, 40, 101))
    write("dvr_protocol", "block", frame(32) + frame(24, 1024) + frame(16)[:10])
    write("dvr_protocol", "login", b"admin" + SEP + b"1234")
    write("dvr_protocol", "login_with_blank", b"ad min" + SEP + b"12\n34")
    write("dvr_protocol", "day_answer", bytes(range(32)) + struct.pack("<I", 0x80000001) + b"\0" * 4)
    write("dvr_protocol", "channel_table", bytes([4]) + b"".join(bytes(14) + bytes([4, 0x0A]) for _ in range(4)))

    # The .264 reader: whole, cut, with a rate the reader cannot pace.
    whole = recording([(32, 0)] * 29 + [(40, 1024), (24, 0), (16, 2048)])
    write("recording_reader", "two_groups", whole)
    write("recording_reader", "cut_in_a_frame", whole[:len(whole) - 7])
    write("recording_reader", "pal", recording([(48, 1024)] * 3, pal=8, resolution=0))
    write("recording_reader", "rate_5_in_second_group",
          recording([(16, 0)] * 31, rate_of_group=lambda g: 5 if g == 1 else 1))

    # The AVI conversion: first byte picks the RIFF size limit.
    write("avi_conversion", "two_groups", b"\0" + whole)
    write("avi_conversion", "small_riffs", b"\x00" + recording([(300, 1024)] * 8))
    write("avi_conversion", "damaged", b"\x03" + whole[:200] + b"\0\0\0\0" + whole[204:])
    write("avi_conversion", "empty", b"\x01")

    # Profile files: section, key and value, then the file.
    write("profile_file", "replace", b"A" + SEP + b"x" + SEP + b"2" + SEP + b"[A]\r\nx=1\r\ny=3\r\n")
    write("profile_file", "legacy_bytes", b"A" + SEP + b"new" + SEP + b"v" + SEP +
          b"[A]\r\nname=\xc7\xd1\xb1\xdb\r\n;\xb1\xdb\r\n")
    write("profile_file", "new_section_lf", b"B" + SEP + b"k" + SEP + b" spaced " + SEP + b"[A]\nx=1")
    write("profile_file", "refused_key", b"A" + SEP + b"a=b" + SEP + b"v" + SEP + b"[A]\r\n")

    # The packet header: text or data, payload size, opcode, then the payload.
    write("net_header", "login_text", b"\x01" + struct.pack("<ii", 32, 1) + b"admin")
    write("net_header", "data", b"\x00" + struct.pack("<ii", 8, 0x12345) + bytes(range(8)))
    write("net_header", "largest", b"\x00" + struct.pack("<ii", 12748, 34))
    write("net_header", "too_large", b"\x00" + struct.pack("<ii", 0x7FFFFFFF, 34))

    # The update list.
    write("update_list", "two_files",
          b"[Current Version]\r\nCurrentVersion=2.1\r\nSetup=s.exe\r\nListCount=2\r\nListName=FILES\r\n"
          b"[FILES]\r\nFILES_00=QV_KARV\r\nFILES_01=libQV_Store.so\r\n")
    write("update_list", "one_missing",
          b"[Current Version]\nCurrentVersion=2\nSetup=s\nListCount=3\nListName=L\n[L]\nL_00=a\nL_02=c\n")

    # Site receive loops: the first byte picks the site (and for search the
    # mode); then what the DVR sends after accepting the log-in.
    frames = frame(64, 1024, channel=1) + frame(200, 0, channel=3, frame_type=1) + frame(16, channel=9)
    write("site_live", "frames_in_packets", b"\0" + live_packets(frames))
    write("site_live", "sixteen_channels", b"\x01" + live_packets(frame(40, channel=12), 16))
    write("site_live", "packet_longer_than_frame", b"\0" + live_packets(frame(16) + b"\0" * 40, 200))

    table = b"".join(bytes(14) + bytes([0, 2]) for _ in range(4))
    block = frame(32, 1024) + frame(48, frame_type=1) + frame(24)
    write("site_search", "playback", b"\x01" + reply_header(1, len(table), 100) + table +
          b"".join(reply_header(1, len(block), 101 + ch) + block for ch in range(4)) + reply_header(1, 0, 101))
    write("site_search", "search_answers", b"\x00" + reply_header(1, 40) + bytes(40) + reply_header(-1, 32) +
          bytes(32) + reply_header(1, 0, 102) + reply_header(1, 32) + bytes(range(32)))

    cameras = b"".join(bytes([ch % 2]) + bytes(35) for ch in range(16))
    reports = b"".join(struct.pack("<iiiiiiiiii", 0, 1700000000 + i, 1700000000, i % 2, 0, 4, 0, 0, 1, 0) +
                       bytes(100) for i in range(4))
    write("site_report", "cameras_and_reports", b"\0" + reply_header(1, len(cameras)) + cameras + reports)
    write("site_report", "sixteen_channel_reports", b"\x01" + reply_header(1, 10) + bytes(10) +
          b"".join(struct.pack("<iiiiii", 0, 5, 6, i, i, i) + bytes(128) for i in range(3)))


if __name__ == "__main__":
    main()
