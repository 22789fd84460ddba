#!/usr/bin/env python3
"""An independent reader and scrambler of the operator password file "Sarvel.PSW".

  psw_tool.py make DIR     writes the legacy fixtures (passwords kept as such, as older
                           programs wrote them) into DIR
  psw_tool.py check DIR    checks what the tests wrote into DIR (see check())

Layout: byte 0, "Velmont Security File", byte 0, float32 version, uint16 count, then records:
a 4-byte header (uint16 text length, uint16 list flags) and the text "password\\x03initials\\x03name\\0",
header and text each scrambled on its own: byte i gets its halves swapped, then XOR (K + i)."""
import base64, hashlib, json, os, struct, sys

K = 0xA7
SIG = b"Velmont Security File"
SALT = bytes(range(1, 17))  # the salt the tests put in the installation's key
SALT_B = bytes(range(101, 117))  # another station's salt
SUPER, OPER, RESERVED, COSTING, INSTALL = 15, 14, 13, 12, 0


def scramble(data):
    out = bytearray()
    for i, b in enumerate(data):
        out.append((((b << 4) | (b >> 4)) & 0xFF) ^ ((K + i) & 0xFF))
    return bytes(out)


def unscramble(data):
    out = bytearray()
    for i, b in enumerate(data):
        x = b ^ ((K + i) & 0xFF)
        out.append(((x << 4) | (x >> 4)) & 0xFF)
    return bytes(out)


def record(bit, password, initials, name, length=None):
    text = password.encode() + b"\x03" + initials.encode() + b"\x03" + name.encode() + b"\x00"
    n = len(text) if length is None else length
    return scramble(struct.pack("<HH", n, 1 << bit)) + scramble(text)


def file_of(records, count=None):
    head = b"\x00" + SIG + b"\x00" + struct.pack("<fH", 1.0, len(records) if count is None else count)
    return head + b"".join(records)


def read(path):
    data = open(path, "rb").read()
    assert data[1:23] == SIG + b"\x00", "signature"
    count = struct.unpack_from("<H", data, 27)[0]
    pos, out = 29, []
    for _ in range(count):
        n, flags = struct.unpack("<HH", unscramble(data[pos:pos + 4]))
        raw = data[pos:pos + 4 + n]
        text = unscramble(data[pos + 4:pos + 4 + n]).split(b"\x00")[0]
        parts = text.split(b"\x03")
        out.append({"flags": flags, "raw": raw, "password": parts[0].decode("latin-1"),
                    "initials": parts[1].decode("latin-1") if len(parts) > 1 else "",
                    "name": parts[2].decode("latin-1") if len(parts) > 2 else ""})
        pos += 4 + n
    return data, out


def ab64_decode(text):
    return base64.b64decode(text.replace(".", "+") + "=" * (-len(text) % 4))


def verifies(password, field):
    """The modular form of the program: "$pbkdf2-sha256$200000$<salt>$<key>" in adapted base64
    ('.' for '+', no padding), a salt of 16 bytes of the record's own."""
    parts = field.split("$")
    if len(parts) != 5 or parts[1] != "pbkdf2-sha256" or parts[2] != "200000":
        return False
    salt, key = ab64_decode(parts[3]), ab64_decode(parts[4])
    if len(salt) != 16 or "=" in parts[3] + parts[4] or "+" in parts[3] + parts[4]:
        return False
    return hashlib.pbkdf2_hmac("sha256", password.encode(), salt, 200000) == key


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.startswith("out_"):
            os.remove(os.path.join(folder, old))
    legacy = [
        record(INSTALL, "inst-pw", "IN", "Ombrel"),
        record(SUPER, "boss-pw", "BO", "Boss One"),
        record(SUPER, "chef-pw", "CH", "Chef Two"),
        record(SUPER, "third-pw", "TH", "Third"),
        record(OPER, "op-pw", "OP", "Operator"),
        record(RESERVED, "res-pw", "RE", "Reserved"),
        record(COSTING, "cost1-pw", "C1", "Cost One"),
        record(COSTING, "cost2-pw", "C2", "Cost Two"),
        record(OPER, "dup-pw", "D1", "Dup First"),
        record(OPER, "dup-pw", "D2", "Dup Second"),
    ]
    open(os.path.join(folder, "legacy.psw"), "wb").write(file_of(legacy))
    # A record of 600 bytes (beyond the record limit) before a good one.
    big = scramble(struct.pack("<HH", 600, 1 << OPER)) + scramble(b"x" * 599 + b"\x00")
    open(os.path.join(folder, "long600.psw"), "wb").write(
        file_of([record(SUPER, "a-pw", "AA", "A"), big, record(OPER, "b-pw", "BB", "B")]))
    # A length that runs past the end of the file.
    cut = record(OPER, "c-pw", "CC", "C")
    open(os.path.join(folder, "pastend.psw"), "wb").write(
        file_of([record(SUPER, "a-pw", "AA", "A"), cut[:-3]]))
    # Three super users and two costing users, and no install account.
    open(os.path.join(folder, "three_two.psw"), "wb").write(file_of([
        record(SUPER, "s1", "S1", "One"), record(COSTING, "k1", "K1", "Cost A"), record(SUPER, "s2", "S2", "Two"),
        record(COSTING, "k2", "K2", "Cost B"), record(SUPER, "s3", "S3", "Three")]))
    # Passwords shared across lists and records, as older programs and hand edits left them;
    # initials shared as well.
    open(os.path.join(folder, "shared.psw"), "wb").write(file_of([
        record(INSTALL, "inst-pw", "IN", "Ombrel"),
        record(SUPER, "same-pw", "SU", "Super"),
        record(SUPER, "twin-pw", "TW", "Twin Super"),
        record(OPER, "same-pw", "O1", "First"),
        record(OPER, "same-pw", "O2", "Second"),
        record(OPER, "same-pw", "O3", "Third"),
        record(OPER, "twin-pw", "TW", "Twin Operator"),
        record(OPER, "du-a", "DU", "Du A"),
        record(OPER, "du-b", "DU", "Du B"),
        record(OPER, "inst-pw", "IN", "Install Operator")]))
    # Hashes of the older form, made with the machine's salt: "$pbkdf2-sha256$200000$<base64>".
    def machine(pw):
        return "$pbkdf2-sha256$200000$" + base64.b64encode(hashlib.pbkdf2_hmac("sha256", pw.encode(), SALT, 200000)).decode()
    open(os.path.join(folder, "machine.psw"), "wb").write(file_of([
        record(SUPER, machine("ms-pw"), "MS", "Machine Super"), record(SUPER, "clear-pw", "CL", "Clear"),
        record(OPER, machine("mo-pw"), "MO", "Machine Operator"), record(COSTING, "k1", "K1", "Cost A")]))
    # Files shared by two stations, each with its machine salt, as older programs left them:
    # 1, 10, 40 and 100 operators whose records go round the forms (a hash with a salt of its
    # own, one with station A's salt, one with station B's, the password itself); passwords
    # shared, also with the super users made on either station.
    cache = {}

    def hashed(pw, salt, own):
        if (pw, salt) not in cache:
            cache[(pw, salt)] = hashlib.pbkdf2_hmac("sha256", pw.encode(), salt, 200000)
        key = cache[(pw, salt)]
        if own:
            ab = lambda b: base64.b64encode(b).decode().rstrip("=").replace("+", ".")
            return "$pbkdf2-sha256$200000$" + ab(salt) + "$" + ab(key)
        return "$pbkdf2-sha256$200000$" + base64.b64encode(key).decode()

    own_salts = [bytes([7 + k] * 16) for k in range(3)]
    for n in (1, 10, 40, 100):
        records = [record(INSTALL, "inst-pw", "IN", "Ombrel"),
                   record(SUPER, hashed("pw-0", SALT, False), "SA", "Super A"),
                   record(SUPER, hashed("pw-0", SALT_B, False), "SB", "Super B")]
        for k in range(n):
            pw = "pw-%d" % (k % 3)
            form = k % 4
            field = (hashed(pw, own_salts[k % 3], True) if form == 0 else hashed(pw, SALT, False) if form == 1
                     else hashed(pw, SALT_B, False) if form == 2 else pw)
            records.append(record(OPER, field, "O%03d" % k, "Operator %d" % k))
        records.append(record(COSTING, hashed("k-pw", SALT_B, False), "KB", "Cost B"))
        open(os.path.join(folder, "stations%d.psw" % n), "wb").write(file_of(records))
    json.dump({"constant": K, "salt": SALT.hex(), "salt_b": SALT_B.hex()}, open(os.path.join(folder, "fixtures.json"), "w"))


def check(folder):
    """Every *.psw the tests left with a *.json beside it: hashed records as the program must
    write them, typed passwords nowhere in the file, foreign lists byte for byte."""
    failures, checked = [], 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json") or name == "fixtures.json":
            continue
        wanted = json.load(open(os.path.join(folder, name)))
        path = os.path.join(folder, wanted["file"])
        data, records = read(path)
        for pw in wanted.get("passwords", []):
            for form in (pw.encode(), scramble(pw.encode())):
                if form in data:
                    failures.append(f"{name}: password {pw!r} stands in the file")
            # scrambled at any offset of a stretch
            for r in records:
                if pw.encode() in unscramble(r["raw"][4:]) and not r["password"].startswith("$pbkdf2"):
                    failures.append(f"{name}: password {pw!r} kept readable")
        for want in wanted.get("hashed", []):
            found = [r for r in records if r["initials"] == want["initials"] and r["flags"] == 1 << want["bit"]]
            if not found:
                failures.append(f"{name}: no record {want}")
                continue
            field = found[-1]["password"]
            if not verifies(want["password"], field):
                failures.append(f"{name}: {want['initials']} not a salted hash of its password: {field!r}")
        if wanted.get("all_hashed"):
            for r in records:
                if not r["password"].startswith("$pbkdf2"):
                    failures.append(f"{name}: {r['initials']} keeps its password readable")
        for keep in wanted.get("kept_from", []):
            # The reserved and costing lists stay, record for record; a password they held
            # readable comes back hashed, a hashed one byte for byte.
            _, old = read(os.path.join(folder, keep["file"]))
            old_kept = [r for r in old if r["flags"] in (1 << RESERVED, 1 << COSTING)]
            new_kept = [r for r in records if r["flags"] in (1 << RESERVED, 1 << COSTING)]
            if [(r["flags"], r["initials"], r["name"]) for r in old_kept] != \
                    [(r["flags"], r["initials"], r["name"]) for r in new_kept]:
                failures.append(f"{name}: reserved and costing records changed")
                continue
            for o, n in zip(old_kept, new_kept):
                if o["password"].startswith("$pbkdf2"):
                    if o["raw"] != n["raw"]:
                        failures.append(f"{name}: hashed record {o['initials']} changed")
                elif not verifies(o["password"], n["password"]):
                    failures.append(f"{name}: {o['initials']} not hashed from its password")
        checked += 1
    for f in failures:
        print(f)
    print(f"psw_tool: {checked} file(s) checked, {len(failures)} failure(s)")
    if checked == 0:
        print("psw_tool: nothing to check")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(check(sys.argv[2]))
