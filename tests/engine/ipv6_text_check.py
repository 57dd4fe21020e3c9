#!/usr/bin/python3
"""Python's ipaddress as an independent reading of IPv6 text: random addresses, written in
every form it reads (full, compressed, mixed letter case, leading zeros, an embedded dotted
quad), must read in the engine to the same value, and the engine's written form must be the
RFC 5952 text (ipaddress's compressed form; ::ffff:a.b.c.d for IPv4-mapped addresses).
Mangled texts are refused. Usage: ipv6_text_check.py ENGINE_ECHO"""
import ipaddress
import random
import subprocess
import sys

Random = random.Random(20240601)


def RandomAddress():
    # Zero groups in runs, so that "::" appears in every place and length.
    Groups = [Random.choice([0, 0, 0, Random.randrange(1, 16), Random.randrange(0x10000)])
              for _ in range(8)]
    Kind = Random.randrange(6)
    if Kind == 0:
        Groups[:6] = [0, 0, 0, 0, 0, 0xFFFF]  # IPv4-mapped
    elif Kind == 1:
        Groups[:6] = [0] * 6
    Value = 0
    for Group in Groups:
        Value = Value << 16 | Group
    return ipaddress.IPv6Address(Value)


def Texts(Address):
    Exploded = Address.exploded
    yield Exploded
    yield Exploded.upper()
    yield ":".join(G.lstrip("0") or "0" for G in Exploded.split(":"))
    yield Address.compressed
    yield "".join(C.upper() if Random.randrange(2) else C for C in Address.compressed)
    Low = int(Address) & 0xFFFFFFFF
    Head = ipaddress.IPv6Address(int(Address) & ~0xFFFFFFFF).exploded.split(":")[:6]
    yield ":".join(Head) + ":" + str(ipaddress.IPv4Address(Low))


Mangled = ["fe80::1%eth0", "1:2:3:4:5:6:7:8:9", "1::2::3", "::1.2.3.04", "1:2:3:4:5:6:7:1.2.3.4",
           "12345::", ":1::", "1:::2", "::ffff:256.1.1.1", " ::1", "::1 ", "", "1.2.3.4", "[::1]"]


def Main():
    Cases = []  # (text, expected value or None, expected written form)
    for _ in range(3000):
        Address = RandomAddress()
        Expected = Address.compressed
        if Address.ipv4_mapped is not None:
            Expected = "::ffff:" + str(Address.ipv4_mapped)
        for Text in Texts(Address):
            Cases.append((Text, int(Address), Expected))
    for Text in Mangled:
        # ipaddress refuses all of these but the zone, which a list line must not carry.
        Cases.append((Text, None, None))
    Input = "".join(Text + "\n" for Text, _, _ in Cases)
    Output = subprocess.run([sys.argv[1]], input=Input, capture_output=True, text=True,
                            check=True).stdout.splitlines()
    assert len(Output) == len(Cases), (len(Output), len(Cases))
    Failures = 0
    for (Text, Value, Written), Line in zip(Cases, Output):
        Expected = "bad" if Value is None else "%032x %s" % (Value, Written)
        if Line != Expected:
            Failures += 1
            print("%r: engine %r, ipaddress %r" % (Text, Line, Expected))
    print("%d texts, %d differ" % (len(Cases), Failures))
    sys.exit(1 if Failures else 0)


Main()
