#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Every kestralin-cli command's --json output, in its successes and its
# failures (the equipment failing, no meter at all, a file error), validates
# against docs/kestralin-cli.schema.json. The meters are the emulator's, in
# the program (--demo, --demo-fleet) or as kestralin-sim with a fault.
#   cli_json_schema_test.py BIN_DIR SCHEMA
import json
import os
import subprocess
import sys
import tempfile

import jsonschema

bin_dir, schema_path = os.path.abspath(sys.argv[1]), sys.argv[2]
cli = os.path.join(bin_dir, "kestralin-cli")
sim_program = os.path.join(bin_dir, "kestralin-sim")
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)

work = tempfile.mkdtemp(prefix="kestralin-json-")
env = dict(os.environ)
env.update({
    "KESTRALIN_PORTS": "",
    "KESTRALIN_LOCK_DIR": os.path.join(work, "lock"),
    "XDG_CONFIG_HOME": os.path.join(work, "config"),
    "XDG_DATA_HOME": os.path.join(work, "data"),
    "QT_QPA_PLATFORM": "offscreen",
})
os.makedirs(env["KESTRALIN_LOCK_DIR"])
failures = []


def run(args, stdin=None):
    done = subprocess.run([cli] + args, cwd=work, env=env, input=stdin, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def validator(definition):
    # The command's own shape, or the error object of a command that ended early.
    return jsonschema.Draft202012Validator(
        {"$defs": schema["$defs"], "oneOf": [{"$ref": "#/$defs/" + definition}, {"$ref": "#/$defs/error"}]})


def check(name, args, status, definition, stdin=None, lines=False, expect=None):
    code, out, err = run(args, stdin)
    if code != status:
        failures.append(f"{name}: exit status {code}, expected {status}\n{err}")
        return None
    try:
        documents = [json.loads(line) for line in out.splitlines()] if lines else [json.loads(out)]
    except json.JSONDecodeError as e:
        failures.append(f"{name}: not JSON ({e}):\n{out}")
        return None
    for document in documents:
        errors = sorted(validator(definition).iter_errors(document), key=str)
        if errors:
            failures.append(f"{name}: {errors[0].message} at {list(errors[0].absolute_path)}\n{json.dumps(document)}")
    if expect and not expect(documents if lines else documents[0]):
        failures.append(f"{name}: unexpected content:\n{out}")
    return documents if lines else documents[0]


# Files: a whole profile, a changed one, one with a damaged line, none at all.
assert run(["new", "good.pro"])[0] == 0
with open(os.path.join(work, "good.pro"), "rb") as f:
    good = f.read()
lines = good.split(b"\r\n")
point = next(i for i, line in enumerate(lines) if b"#TPOINT04" in line)
changed = list(lines)
changed[point] = lines[point][:30] + b"00" + lines[point][32:]
with open(os.path.join(work, "changed.pro"), "wb") as f:
    f.write(b"\r\n".join(changed))
damaged = list(lines)
damaged[point] = lines[point][:20] + b"ZZ" + lines[point][22:]
with open(os.path.join(work, "damaged.pro"), "wb") as f:
    f.write(b"\r\n".join(damaged))
with open(os.path.join(work, "notes.txt"), "wb") as f:
    f.write(b"nothing to see\n")

# Profiles without a meter.
check("show", ["show", "--json", "good.pro"], 0, "show")
check("show -", ["show", "--json", "-"], 0, "show", stdin=good)
check("show missing file", ["show", "--json", "missing.pro"], 2, "show", expect=lambda d: d.get("status") == 2)
check("diff equal", ["diff", "--json", "good.pro", "-"], 0, "diff", stdin=good, expect=lambda d: d["equal"])
check("diff differs", ["diff", "--json", "good.pro", "changed.pro"], 1, "diff",
      expect=lambda d: d["differences"][0]["key"] == "points[3].CodeRate" and d["differences"][0]["a"] == 2)
check("diff missing file", ["diff", "--json", "good.pro", "missing.pro"], 2, "diff")
check("check whole", ["check", "--json", "good.pro"], 0, "check")
check("check findings", ["check", "--json", "good.pro", "damaged.pro", "notes.txt"], 1, "check",
      expect=lambda d: [len(f["damaged"]) for f in d["files"]] == [0, 1, 0] and not d["files"][2]["profile"])
check("check unreadable", ["check", "--json", "missing.pro"], 2, "check")
check("ports", ["ports", "--json", "--all"], 0, "ports")
check("backups", ["backups", "--json"], 0, "backups")

# One meter in the program.
check("detect", ["--demo", "detect", "--json"], 0, "detect", expect=lambda d: d["found"])
check("send", ["--demo", "send", "--json", "good.pro"], 0, "send",
      expect=lambda d: d["sent"] and d["lines"] == 69 and d["total"] == 69)
check("send --only", ["--demo", "send", "--json", "--only", "points", "good.pro"], 0, "send",
      expect=lambda d: d["lines"] == 16 and d["total"] == 16)
check("receive", ["--demo", "receive", "--json", "got.pro"], 0, "receive", expect=lambda d: d["saved"])
check("verify equal", ["--demo", "verify", "--json", "good.pro"], 0, "verify", expect=lambda d: d["equal"])
check("verify differs", ["--demo", "verify", "--json", "changed.pro"], 1, "verify",
      expect=lambda d: d["found"] and not d["equal"] and d["port"] == "COM3")
check("send damaged file", ["--demo", "send", "--json", "damaged.pro"], 2, "send")
check("receive into no folder", ["--demo", "receive", "--json", "no/such/folder/got.pro"], 2, "receive")
check("verify missing file", ["--demo", "verify", "--json", "missing.pro"], 2, "verify")

# No meter at all: an empty table, and a map whose device is missing.
for name, table in (("no port", []), ("missing device", ["--ports", "COM1=" + os.path.join(work, "no-such-tty")])):
    check(f"detect: {name}", table + ["detect", "--json"], 1, "detect", expect=lambda d: not d["found"])
    check(f"send: {name}", table + ["send", "--json", "good.pro"], 1, "send",
          expect=lambda d: not d["found"] and d["lines"] == 0 and d["total"] == 69)
    check(f"receive: {name}", table + ["receive", "--json", "none.pro"], 1, "receive", expect=lambda d: not d["found"])
    check(f"verify: {name}", table + ["verify", "--json", "good.pro"], 1, "verify",
          expect=lambda d: not d["found"] and d["port"] is None and d["problems"])

# The equipment failing: a meter that refuses the 5th memory write.
sim = subprocess.Popen([sim_program, "--nak-at-write", "5"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
try:
    device = sim.stdout.readline().decode().strip()
    meter = ["--ports", "COM2=" + device]
    check("send refused", meter + ["send", "--json", "--no-backup", "good.pro"], 1, "send",
          expect=lambda d: not d["sent"] and d["lines"] == 4 and d["total"] == 69
          and d["problems"] == [{"port": "COM2", "line": d["failed_line"], "reason": "the equipment rejected the command (NAK)"}])
finally:
    sim.terminate()
    sim.wait()

# The fleet.
check("fleet detect", ["--demo-fleet", "2", "fleet", "detect", "--json"], 0, "fleet-detect",
      expect=lambda d: [m["port"] for m in d] == ["COM1", "COM2"])

# Three meters, the second refusing its 5th memory write: every meter named, one result each, a summary.
sim = subprocess.Popen([sim_program, "--count", "3", "--fault", "2:nak-at=5"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, env=env)
try:
    devices = [sim.stdout.readline().decode().strip() for _ in range(3)]
    fleet = ["--ports", ",".join(f"COM{i + 1}={d}" for i, d in enumerate(devices))]
    def fleet_send_ok(events):
        results = {e["port"]: e for e in events if e["event"] == "result"}
        return (sorted(e["port"] for e in events if e["event"] == "meter") == ["COM1", "COM2", "COM3"]
                and sorted(results) == ["COM1", "COM2", "COM3"]
                and results["COM2"]["problems"] == [{"port": "COM2", "line": 12, "reason": "the equipment rejected the command (NAK)"}]
                and results["COM1"]["ok"] and not results["COM2"]["ok"]
                and events[-1]["event"] == "summary" and events[-1]["done"] == 2 and events[-1]["failed"] == 1)
    check("fleet send, one refusing", fleet + ["fleet", "send", "--json", "good.pro"], 1, "fleet-event", lines=True,
          expect=fleet_send_ok)
    check("fleet verify", fleet + ["fleet", "verify", "--json", "changed.pro"], 1, "fleet-event", lines=True,
          expect=lambda events: [e["result"] for e in events if e["event"] == "result"].count("differs") == 3
          and all(e["differences"][0]["key"] == "points[3].CodeRate" for e in events if e["event"] == "result"))
    check("fleet receive", fleet + ["fleet", "receive", "--json", "received"], 0, "fleet-event", lines=True,
          expect=lambda events: events[-1]["ok"] and all(e["file"] for e in events if e["event"] == "result"))
    check("fleet verify missing file", fleet + ["fleet", "verify", "--json", "missing.pro"], 2, "fleet-event", lines=True)
finally:
    sim.terminate()
    sim.wait()

for failure in failures:
    print("FAIL " + failure, file=sys.stderr)
print(f"{'FAILED' if failures else 'passed'}: JSON of kestralin-cli against the schema ({len(failures)} failure(s))")
sys.exit(1 if failures else 0)
