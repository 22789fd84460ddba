"""The standalone G-code interpreter rs274 of Debian's linuxcnc-uspace, for read-backs of the
NC programs the cutter drivers write.

The package is not installed: its .deb and libboost-python's are fetched with apt-get download
into <build>/rs274 once and unpacked there with dpkg -x; rs274 then runs from that folder with
LD_LIBRARY_PATH on its library folders. An rs274 on PATH is used as it is."""
import fcntl
import os
import re
import shutil
import subprocess
import tempfile

PACKAGES = ["linuxcnc-uspace", "libboost-python1.74.0"]
# One canonical call per line of rs274's output, e.g. "   9 N10    STRAIGHT_TRAVERSE(0.0000, ...)".
CANON = re.compile(r"^\s*\d+ N(\S+)\s+([A-Z_0-9]+)\((.*)\)\s*$")


def prepare(build_dir):
    """(command, environment) of a runnable rs274."""
    env = dict(os.environ)
    found = shutil.which("rs274")
    if found:
        return [found], env
    root = os.path.join(build_dir, "rs274")
    exe = os.path.join(root, "usr", "bin", "rs274")
    # The checks run side by side: one unpacks while the others wait (a half-unpacked folder
    # has the program without its libraries).
    with open(os.path.join(build_dir, "rs274.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(root, ".complete")):
            with tempfile.TemporaryDirectory() as dl:
                subprocess.run(["apt-get", "download"] + PACKAGES, cwd=dl, check=True,
                               stdout=subprocess.DEVNULL)
                os.makedirs(root, exist_ok=True)
                for deb in os.listdir(dl):
                    if deb.endswith(".deb"):
                        subprocess.run(["dpkg", "-x", os.path.join(dl, deb), root], check=True)
            open(os.path.join(root, ".complete"), "w").close()
    libs = [os.path.join(root, "usr", "lib"), os.path.join(root, "usr", "lib", "x86_64-linux-gnu")]
    env["LD_LIBRARY_PATH"] = ":".join(libs + [env.get("LD_LIBRARY_PATH", "")])
    return [exe], env


def interpret(build_dir, program_text, work_dir):
    """The canonical calls of a G-code program as (block, name, [numbers]) in order; raises
    ValueError with rs274's message when it rejects a line."""
    command, env = prepare(build_dir)
    ngc = os.path.join(work_dir, "program.ngc")
    tbl = os.path.join(work_dir, "tool.tbl")
    with open(ngc, "w") as f:
        f.write(program_text)
    with open(tbl, "w") as f:
        f.write("T1 P1 D0 ;\n")
    # rs274 keeps its tool table in $HOME/.tool.mmap, truncated and mapped at every start: runs
    # side by side that shared one killed each other with SIGBUS. Each run gets a home of its own.
    env = dict(env, HOME=work_dir)
    out = subprocess.run(command + ["-g", "-t", tbl, ngc], env=env, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=60)
    calls = []
    for line in out.stdout.splitlines():
        if not line.strip() or line.strip() == "executing":
            continue
        m = CANON.match(line)
        if not m:
            raise ValueError("rs274: " + line + "\n" + out.stdout[-2000:])
        numbers = []
        for part in m.group(3).split(","):
            try:
                numbers.append(float(part.split()[0]))
            except (ValueError, IndexError):
                pass
        calls.append((m.group(1), m.group(2), numbers))
    if not any(c[1] == "PROGRAM_END" for c in calls):
        raise ValueError("rs274 did not reach the program end:\n" + out.stdout[-2000:] + out.stderr[-2000:])
    return calls
