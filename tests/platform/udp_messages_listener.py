#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A server of WSJT-X's UDP messages, written from the message description
alone: decodes what udp_messages_peer sends (a Qt data stream, big-endian),
checks every field, and sends commands back (with datagrams that must be
ignored among them).

    udp_messages_listener.py PEER_PROGRAM
"""
import datetime
import socket
import struct
import subprocess
import sys

MAGIC = 0xADBCCBDA
ID = "QuillonVR"
HEARTBEAT, STATUS, DECODE, CLEAR, REPLY, QSO_LOGGED, CLOSE, REPLAY, HALT_TX, FREE_TEXT = range(10)
LOGGED_ADIF = 12
NOT_APPLICABLE = 0xFFFFFFFF


class Fields:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        values = struct.unpack_from(">" + fmt, self.data, self.at)
        self.at += struct.calcsize(">" + fmt)
        return values[0]

    def utf8(self):
        size = self.take("I")
        if size == 0xFFFFFFFF:
            return None
        text = self.data[self.at:self.at + size].decode("utf-8")
        self.at += size
        return text

    def qtime(self):
        return self.take("I")

    def qdatetime(self):
        julian_day = self.take("q")
        ms = self.take("I")
        zone = self.take("B")
        assert zone == 1, "time zone kind %d, not UTC" % zone
        day = datetime.date.fromordinal(julian_day - 1721425)
        return datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(milliseconds=ms)

    def done(self):
        assert self.at == len(self.data), "%d bytes left over" % (len(self.data) - self.at)


def header(fields, schema):
    assert fields.take("I") == MAGIC
    assert fields.take("I") == schema
    kind = fields.take("I")
    assert fields.utf8() == ID
    return kind


def expect(actual, wanted, what):
    if actual != wanted:
        raise AssertionError("%s: %r, wanted %r" % (what, actual, wanted))


def build(kind, *parts, schema=3, ident=ID, magic=MAGIC):
    out = struct.pack(">III", magic, schema, kind) + utf8(ident)
    return out + b"".join(parts)


def utf8(text):
    data = text.encode("utf-8")
    return struct.pack(">I", len(data)) + data


def boolean(value):
    return struct.pack(">B", 1 if value else 0)


def receive(server, schema=3):
    data, peer = server.recvfrom(65536)
    fields = Fields(data)
    return header(fields, schema), fields, peer


def check_decode(fields, new):
    expect(fields.take("B"), 1 if new else 0, "decode new")
    expect(fields.qtime(), ((7 * 60 + 12) * 60 + 30) * 1000 + 250, "decode time")
    expect(fields.take("i"), -12, "snr")
    expect(fields.take("d"), 0.0, "delta time")
    expect(fields.take("I"), 1012, "delta frequency")
    expect(fields.utf8(), "HELL", "decode mode")
    expect(fields.utf8(), "CQ DE PA3XYZ \u00b7", "decode text")
    expect(fields.take("B"), 1, "low confidence")
    expect(fields.take("B"), 0, "off air")
    fields.done()


def check_status(fields):
    expect(fields.take("Q"), 144360000, "dial frequency")
    for what, wanted in (("mode", "HELL"), ("dx call", "PA3XYZ"), ("report", "59"), ("tx mode", "HELL")):
        expect(fields.utf8(), wanted, what)
    for what, wanted in (("tx enabled", 1), ("transmitting", 1), ("decoding", 0)):
        expect(fields.take("B"), wanted, what)
    expect(fields.take("I"), 1000, "rx df")
    expect(fields.take("I"), 1000, "tx df")
    for what, wanted in (("de call", "KORVA"), ("de grid", ""), ("dx grid", "JO22")):
        expect(fields.utf8(), wanted, what)
    expect(fields.take("B"), 0, "tx watchdog")
    expect(fields.utf8(), "", "submode")
    expect(fields.take("B"), 0, "fast mode")
    expect(fields.take("B"), 0, "special operation")
    expect(fields.take("I"), NOT_APPLICABLE, "frequency tolerance")
    expect(fields.take("I"), NOT_APPLICABLE, "t/r period")
    expect(fields.utf8(), "", "configuration name")
    expect(fields.utf8(), "CQ DE KORVA \u00fc", "tx message")
    fields.done()


def main():
    peer_program = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 0))
    server.settimeout(10)
    port = server.getsockname()[1]
    peer = subprocess.Popen([peer_program, str(port)], stdout=subprocess.PIPE, text=True)
    try:
        kind, fields, address = receive(server)
        expect(kind, HEARTBEAT, "first message")
        expect(fields.take("I"), 3, "maximum schema")
        expect(fields.utf8(), "1.4.0", "version")
        expect(fields.utf8(), "r26", "revision")
        fields.done()

        kind, fields, _ = receive(server)
        expect(kind, STATUS, "second message")
        check_status(fields)

        kind, fields, _ = receive(server)
        expect(kind, DECODE, "third message")
        check_decode(fields, True)

        kind, fields, _ = receive(server)
        expect(kind, QSO_LOGGED, "fourth message")
        expect(fields.qdatetime(), datetime.datetime(2026, 12, 16, 7, 15, 30), "time off")
        expect(fields.utf8(), "PA3XYZ", "dx call")
        expect(fields.utf8(), "JO22", "dx grid")
        expect(fields.take("Q"), 144361000, "tx frequency")
        for what, wanted in (("mode", "HELL"), ("report sent", "59"), ("report received", "57"),
                             ("tx power", ""), ("comments", "AS via KLM"), ("name", "")):
            expect(fields.utf8(), wanted, what)
        expect(fields.qdatetime(), datetime.datetime(2026, 12, 16, 7, 10, 0), "time on")
        for what, wanted in (("operator", ""), ("my call", "KORVA"), ("my grid", ""), ("exchange sent", ""),
                             ("exchange received", ""), ("propagation mode", "")):
            expect(fields.utf8(), wanted, what)
        fields.done()

        kind, fields, _ = receive(server)
        expect(kind, LOGGED_ADIF, "fifth message")
        adif = fields.utf8()
        fields.done()
        head, _, record = adif.partition("<EOH>")
        expect(record.strip(), "<call:6>PA3XYZ <mode:4>HELL <eor>", "adif record")
        expect("<programid:9>QuillonVR" in head and "<adif_ver:" in head, True, "adif header")

        # Datagrams that must change nothing: malformed, truncated, foreign.
        halt = build(HALT_TX, boolean(False))
        for junk in (b"", b"\xad\xbc", halt[:-1], build(HALT_TX, boolean(False), magic=0xDEADBEEF),
                     build(HALT_TX, boolean(False), schema=1), build(HALT_TX, boolean(False), schema=4),
                     build(HALT_TX, boolean(False), ident="WSJT-X"), build(FREE_TEXT, utf8("X")),
                     build(FREE_TEXT, struct.pack(">I", 1000), b"AB"), build(CLOSE), build(REPLY),
                     build(99, boolean(True))):
            server.sendto(junk, address)
        # A good Halt Tx from another port than the server's.
        stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        stranger.bind(("127.0.0.1", 0))
        stranger.sendto(halt, address)
        stranger.close()

        server.sendto(build(FREE_TEXT, utf8("TNX 73 \u00e9"), boolean(True)), address)
        server.sendto(build(REPLAY), address)
        kind, fields, _ = receive(server)
        expect(kind, DECODE, "replayed decode")
        check_decode(fields, False)
        kind, fields, _ = receive(server)
        expect(kind, STATUS, "status after the replay")
        check_status(fields)

        # The server speaks schema 2 only: everything after is in schema 2.
        server.sendto(build(HEARTBEAT, struct.pack(">I", 2), utf8("srv"), utf8(""), schema=2), address)
        server.sendto(build(HALT_TX, boolean(True), schema=2), address)
        kind, fields, _ = receive(server, schema=2)
        expect(kind, CLOSE, "last message")
        fields.done()

        output, _ = peer.communicate(timeout=10)
        expect(output.splitlines(), ["free-text 1 TNX 73 \u00e9", "halt"], "commands the peer accepted")
        expect(peer.returncode, 0, "peer's exit status")
    finally:
        if peer.poll() is None:
            peer.kill()
            peer.wait()
    print("all messages as described")


if __name__ == "__main__":
    main()
