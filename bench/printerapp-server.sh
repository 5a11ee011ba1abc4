#!/usr/bin/env bash
# The printer application's server as a till computer runs it, built with the Debian package's
# flags (bench/build-packaged.sh, in build/packaged), on loopback in a network namespace of its
# own: 16 queues, each on a virtual printer, then
#  - the server's memory once idle (RSS and PSS, /proc), after IDLE seconds (default 10);
#  - submit to first byte: a one-page PWG raster receipt (576 x 1600 dots, grey text, drawn by
#    Ghostscript) sent RUNS times (default 20) to the 16th queue, whose device is a relay in this
#    script in front of its virtual printer. Timed from starting the submitting process (the app's
#    `submit` sub-command, and ipptool) to the first byte the server sends the printer (its status
#    ask before a job) and to the job's first byte (ESC @), whole process.
#   bench/printerapp-server.sh [RUNS] [IDLE]
#   QUORLIN_BIN=/usr/bin bench/printerapp-server.sh   (the installed package instead of a build)
# Every process it starts is stopped by its id when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${QUORLIN_BENCH_NETNS:-}" != 1 ]; then
  exec unshare -n -- env QUORLIN_BENCH_NETNS=1 bash "$0" "$@"
fi
ip link set lo up
runs=${1:-20}
idle=${2:-10}

bin=${QUORLIN_BIN:-build/packaged/bin}
if [ -z "${QUORLIN_BIN:-}" ]; then
  bash bench/build-packaged.sh build/packaged -DQUORLIN_BUILD_BENCH=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -- quorlin-printer-app quorlin-vprinter
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/page.ps" <<'EOF'
/Helvetica findfont 14 scalefont setfont
0 1 30 { 18 mul 30 add 10 exch moveto (Coffee and a receipt line          12.50) show } for
showpage
EOF
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pwgraster -r203 -g576x1600 -dFIXEDMEDIA -dcupsColorSpace=18 \
  -dcupsBitsPerColor=8 -sOutputFile="$work/job.pwg" "$work/page.ps" >/dev/null 2>&1
echo "machine load at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$bin" "$work" "$runs" "$idle" <<'PY'
import os, socket, statistics, subprocess, sys, threading, time

bin, work, runs, idle = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
app, vprinter = f"{bin}/quorlin-printer-app", f"{bin}/quorlin-vprinter"
printers = 16
children = []  # every process started here, stopped by its id at the end


def start(args, log):
    p = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=open(log, "w"), stderr=subprocess.STDOUT)
    children.append(p)
    return p


def wait_for(done, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(0.05)
    return done()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


# The relay in front of the last printer: times the first byte of each connection from the server
# and the first ESC @ (the start of a job), and passes everything on both ways.
class Relay:
    def __init__(self, listen, target):
        self.target = target
        self.lock = threading.Condition()
        self.first_byte = self.first_job_byte = None
        self.connections = 0
        self.server = socket.create_server((listen, 9100))
        threading.Thread(target=self.accept, daemon=True).start()

    def reset(self):
        with self.lock:
            self.first_byte = self.first_job_byte = None
            self.connections = 0

    def accept(self):
        while True:
            client, _ = self.server.accept()
            with self.lock:
                self.connections += 1
            upstream = socket.create_connection((self.target, 9100))
            # Small writes pass at once, as they would on a direct connection.
            for s in (client, upstream):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self.pipe, args=(client, upstream, True), daemon=True).start()
            threading.Thread(target=self.pipe, args=(upstream, client, False), daemon=True).start()

    def pipe(self, source, sink, from_server):
        seen = b""
        try:
            while data := source.recv(65536):
                if from_server:
                    now = time.monotonic()
                    with self.lock:
                        if self.first_byte is None:
                            self.first_byte = now
                        if self.first_job_byte is None and b"\x1b@" in seen[-1:] + data:
                            self.first_job_byte = now
                        self.lock.notify_all()
                    seen = data
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def wait_job(self, seconds=10):
        with self.lock:
            return self.lock.wait_for(lambda: self.first_job_byte is not None, seconds)


def memory(pid):
    values = {}
    for name in ("status", "smaps_rollup"):
        for line in open(f"/proc/{pid}/{name}"):
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM", "Threads", "Pss"):
                values[key] = rest.split()[0]
    return values


try:
    addresses = [f"127.0.50.{i}" for i in range(1, printers + 1)]
    vps = [start([vprinter, "--headless", "--address", a, "--config-port", "off", "--paper", "80"],
                 f"{work}/vp-{a}.log") for a in addresses]
    assert wait_for(lambda: all("ready" in open(f"{work}/vp-{a}.log").read() for a in addresses)), "printers"
    relay = Relay("127.0.51.16", addresses[-1])

    port = free_port()
    system = f"ipp://127.0.0.1:{port}/ipp/system"
    server = start([app, "server", "-o", f"state-directory={work}/state", "-o", f"server-port={port}"],
                   f"{work}/server.log")
    assert wait_for(lambda: accepts(port)), open(f"{work}/server.log").read()
    for i in range(1, printers + 1):
        device = "socket://127.0.51.16" if i == printers else f"socket://{addresses[i - 1]}"
        subprocess.run([app, "add", "-d", f"r{i:02}", "-m", "receipt_80mm", "-v", device, "-u", system],
                       check=True, capture_output=True)
    time.sleep(idle)
    m = memory(server.pid)
    print(f"server idle with {printers} printers, {idle} s after the last was added: RSS {int(m['VmRSS']) / 1024:.1f} MiB, "
          f"PSS {int(m['Pss']) / 1024:.1f} MiB, peak RSS {int(m['VmHWM']) / 1024:.1f} MiB, {m['Threads']} threads")

    job = f"{work}/job.pwg"
    queue = f"ipp://127.0.0.1:{port}/ipp/print/r{printers:02}"
    senders = {
        # submit takes the queue's own address: -u names the printer here, not the system.
        "submit sub-command": [app, "submit", "-u", queue, job],
        "ipptool Print-Job": ["ipptool", "-f", job, "-d", "filetype=image/pwg-raster", queue, "print-job.test"],
    }
    print(f"{'submit to first byte (ms), ' + str(runs) + ' jobs':44}  {'median':>7}  {'min':>6}  {'max':>6}")
    for name, args in senders.items():
        first, job_first, connections = [], [], []
        for _ in range(runs):
            relay.reset()
            started = time.monotonic()
            sent = subprocess.run(args, capture_output=True, text=True)
            assert sent.returncode == 0, sent.stdout + sent.stderr
            assert relay.wait_job(), "no job reached the printer"
            first.append((relay.first_byte - started) * 1000)
            job_first.append((relay.first_job_byte - started) * 1000)
            time.sleep(1.5)  # the receipt printed and the connection closed before the next
            connections.append(relay.connections)
        for label, times in (("first byte (status ask)", first), ("job's first byte (ESC @)", job_first)):
            print(f"{name + ': ' + label:44}  {statistics.median(times):7.1f}  {min(times):6.1f}  {max(times):6.1f}")
        print(f"{name}: connections to the printer a job: {', '.join(map(str, connections))}")
    m = memory(server.pid)
    print(f"server after the jobs: RSS {int(m['VmRSS']) / 1024:.1f} MiB, PSS {int(m['Pss']) / 1024:.1f} MiB, "
          f"peak RSS {int(m['VmHWM']) / 1024:.1f} MiB")
finally:
    for p in reversed(children):
        p.terminate()
    for p in reversed(children):
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
PY
echo "machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
