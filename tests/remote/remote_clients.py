#!/usr/bin/python3
"""Remote control driven by clients we did not write, heard through a private sound
server (run under tests/audio/with-pulse-server.sh).

  remote_clients.py clients GENERATOR   PyVISA (pure-Python backend) and lxi's scpi
                                        command: identification, a 440 Hz tone heard,
                                        its query, silence after OUTP OFF, -113 for a bad
                                        header, *OPC? at the heard end of a 1 s tone, a
                                        two-line script heard
  remote_clients.py off GENERATOR       with no setting nothing listens: 5025 refuses
  remote_clients.py stress GENERATOR    while a tone plays: clients sending 1000
                                        commands each beside one sending 10 MB without a
                                        line feed; every command answered, no underrun,
                                        the generator's memory flat

Exits 77 (skipped) when a client is missing, except under CI=true, where that fails.
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

RATE = 22050
IDN = "Kellwick,Varnel Generator,0,3.4"


def skip(reason):
    if os.environ.get("CI") == "true":
        print("FAIL:", reason)
        sys.exit(1)
    print("SKIPPED:", reason)
    sys.exit(77)


failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


try:
    import numpy
except ImportError:
    skip("numpy is missing (scripts/install-deps --test)")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Recorder:
    """The sink's monitor, with the time each piece of it arrived."""

    def __init__(self):
        monitor = os.environ.get("VARNEL_PULSE_MONITOR")
        if not monitor:
            skip("no private sound server (run under with-pulse-server.sh)")
        self.process = subprocess.Popen(
            ["parec", "--device=" + monitor, "--format=s16le", "--rate=%d" % RATE,
             "--channels=1", "--channel-map=front-left", "--latency-msec=20", "--raw"],
            stdout=subprocess.PIPE)
        self.chunks = []  # (arrival time, bytes so far)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            piece = self.process.stdout.read1(4096)
            if not piece:
                return
            now = time.monotonic()
            with self.lock:
                self.data += piece
                self.chunks.append((now, len(self.data)))

    def position(self):
        with self.lock:
            return len(self.data) // 2

    def samples(self, start, end=None):
        with self.lock:
            data = bytes(self.data[2 * start:None if end is None else 2 * end])
        return numpy.frombuffer(data[:len(data) // 2 * 2], dtype="<i2").astype(float)

    def arrival(self, sample):
        """When the piece that held `sample` arrived."""
        with self.lock:
            for when, size in self.chunks:
                if size >= 2 * (sample + 1):
                    return when
        return None

    def stop(self):
        self.process.terminate()
        self.process.wait()


def dominant_frequency(samples):
    if len(samples) < RATE // 4:
        return 0.0
    windowed = samples * numpy.hanning(len(samples))
    spectrum = numpy.abs(numpy.fft.rfft(windowed))
    spectrum[0] = 0
    return numpy.argmax(spectrum) * RATE / len(samples)


def sounding(samples, threshold=1000):
    return numpy.nonzero(numpy.abs(samples) > threshold)[0]


class Generator:
    def __init__(self, program, arguments, environment=None):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.update(environment or {})
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program] + arguments, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def wait_for_port(self, port, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.1)
        return False

    def sanitized(self):
        """Built with AddressSanitizer, whose quarantine keeps up to 256 MB of freed memory
        by design: there the resident size says nothing of a leak."""
        with open("/proc/%d/maps" % self.process.pid) as maps:
            return "libasan" in maps.read()

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def listening_sockets(self):
        """The TCP sockets of the generator that listen, on any address and port."""
        inodes = set()
        fds = "/proc/%d/fd" % self.process.pid
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            match = re.match(r"socket:\[(\d+)\]", target)
            if match:
                inodes.add(match.group(1))
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table) as lines:
                next(lines)
                for line in lines:
                    fields = line.split()
                    if fields[3] == "0A" and fields[9] in inodes:
                        listening.append(fields[1])
        return listening

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def visa_session(port):
    try:
        import pyvisa
    except ImportError:
        skip("PyVISA is missing (python3-pyvisa-py, scripts/install-deps --test)")
    manager = pyvisa.ResourceManager("@py")
    instrument = manager.open_resource("TCPIP0::127.0.0.1::%d::SOCKET" % port,
                                       read_termination="\n", write_termination="\n",
                                       timeout=15000)
    return manager, instrument


def lxi(port, command):
    program = shutil.which("lxi")
    if not program:
        skip("lxi is missing (lxi-tools, scripts/install-deps --test)")
    result = subprocess.run([program, "scpi", "-a", "127.0.0.1", "-p", str(port), "-r",
                             "-t", "10", command], capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


def clients(program):
    port = free_port()
    recorder = Recorder()
    time.sleep(0.3)
    generator = Generator(program, ["--remote", str(port)])
    try:
        if not generator.wait_for_port(port):
            print(generator.output())
            skip("the generator does not listen on port %d" % port)
        manager, visa = visa_session(port)

        check(visa.query("*IDN?") == IDN, "PyVISA: *IDN? names the generator")
        check(lxi(port, "*IDN?") == IDN, "lxi scpi: *IDN? names the generator")

        start = recorder.position()
        visa.write("FREQ 440;:OUTP ON")
        time.sleep(1.5)
        frequency = visa.query("FREQ?")
        check(frequency == "440", "FREQ? answers 440 (%s)" % frequency)
        check(visa.query("OUTP?") == "1", "OUTP? answers 1 while the tone plays")
        heard = recorder.samples(start)
        tone = heard[sounding(heard)[0]:] if len(sounding(heard)) else heard[:0]
        measured = dominant_frequency(tone)
        check(abs(measured - 440) < 3, "440 Hz heard (%.1f Hz)" % measured)

        visa.write("OUTP OFF")
        time.sleep(0.6)
        quiet_start = recorder.position()
        time.sleep(0.8)
        quiet = recorder.samples(quiet_start)
        check(len(quiet) > RATE // 2 and numpy.max(numpy.abs(quiet)) < 100,
              "silence after OUTP OFF (peak %d)" % (numpy.max(numpy.abs(quiet)) if len(quiet) else -1))
        check(visa.query("OUTP?") == "0", "OUTP? answers 0 after OUTP OFF")

        visa.write("FREQuency:BOGus 3")
        error = visa.query("SYST:ERR?")
        check(error.startswith("-113,"), "PyVISA: a bad header leaves -113 (%s)" % error)
        check(visa.query("SYST:ERR?") == '0,"No error"', "the queue is empty after it")
        answer = lxi(port, "BOGUS 1;:SYSTem:ERRor?")
        check(answer.startswith("-113,"), "lxi scpi: a bad header leaves -113 (%s)" % answer)

        # *OPC? answers when a 1 s tone has been heard to its end.
        visa.write("LOOP OFF;:BURS:TIME 1;:FREQ 1000")
        start = recorder.position()
        sent = time.monotonic()
        visa.write("OUTP ON")
        complete = visa.query("*OPC?")
        answered = time.monotonic()
        time.sleep(0.5)
        heard = recorder.samples(start)
        loud = sounding(heard)
        check(complete == "1", "*OPC? answers 1")
        if len(loud):
            end = recorder.arrival(start + int(loud[-1]))
            late = answered - end
            print("     the tone was heard for %.3f s; *OPC? came %.3f s after its heard end"
                  % ((loud[-1] - loud[0]) / RATE, late))
            check(abs(late) <= 0.2, "*OPC? within 0.2 s of the tone's heard end (%.3f s)" % late)
            check(answered - sent >= 0.9, "*OPC? did not answer before the tone had played")
        else:
            check(False, "the 1 s tone was heard")

        # The next tone at once after *OPC?: the output may still be closing, and On
        # waits for it instead of stopping it.
        start = recorder.position()
        visa.write("FREQ 1500;:OUTP ON")
        check(visa.query("*OPC?") == "1", "*OPC? answers for the next tone")
        time.sleep(0.3)
        heard = recorder.samples(start)
        loud = sounding(heard)
        measured = dominant_frequency(heard[loud[0]:loud[-1]]) if len(loud) else 0
        check(abs(measured - 1500) < 3 and (loud[-1] - loud[0]) / RATE > 0.9,
              "the next tone heard whole at once (%.1f Hz)" % measured)

        # A two-line script, started remotely and waited for with *OPC?.
        with tempfile.NamedTemporaryFile("w", suffix=".vns", delete=False) as script:
            script.write("tone 660 1 0 50 100\r\nend\r\n")
        start = recorder.position()
        visa.write('SCR:RUN "%s"' % script.name)
        check(visa.query("*OPC?") == "1", "*OPC? answers after the script")
        time.sleep(0.3)
        heard = recorder.samples(start)
        loud = sounding(heard)
        measured = dominant_frequency(heard[loud[0]:loud[-1]]) if len(loud) else 0
        check(abs(measured - 660) < 3, "the script's 660 Hz heard (%.1f Hz)" % measured)
        check(visa.query("SYST:ERR?") == '0,"No error"', "the script raised no error")
        os.unlink(script.name)

        # The window's message for a script's invalid line goes to the client, no box.
        with tempfile.NamedTemporaryFile("w", suffix=".vns", delete=False) as script:
            script.write("Tone 440 1 0 50 100\r\nend\r\n")
        visa.write('SCR:RUN "%s"' % script.name)
        visa.query("*OPC?")
        error = visa.query("SYST:ERR?")
        check(error == '-200,"Execution error;An invalid script command was found in line 1"',
              "a script's invalid line is the client's error (%s)" % error)
        os.unlink(script.name)

        visa.close()
        manager.close()
        printed = generator.output()
        check("invalid script command" not in printed and "out of range" not in printed,
              "no message printed for the clients' errors")
    finally:
        generator.stop()
        recorder.stop()

    # A port that cannot be had ends a --remote run with the reason; so does no port.
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        busy = Generator(program, ["--remote", str(taken.getsockname()[1])])
        try:
            status = busy.process.wait(30)
        except subprocess.TimeoutExpired:
            busy.stop()
            status = None
        check(status == 1 and "cannot listen" in busy.output(),
              "a port in use ends the run (%s: %s)" % (status, busy.output().strip()[-80:]))
    wrong = Generator(program, ["--remote", "80"])
    try:
        status = wrong.process.wait(30)
    except subprocess.TimeoutExpired:
        wrong.stop()
        status = None
    check(status == 2 and "--remote" in wrong.output(), "a privileged port is refused (%s)" % status)


def off_by_default(program):
    def refused(family, address):
        with socket.socket(family) as s:
            s.settimeout(3)
            try:
                s.connect((address, 5025))
            except ConnectionRefusedError:
                return True
            except OSError:
                return True  # no such address family here: nothing listens either
            return False

    before = refused(socket.AF_INET, "127.0.0.1")
    if not before:
        skip("another program listens on port 5025")
    generator = Generator(program, [])
    try:
        time.sleep(4)
        check(generator.process.poll() is None, "the generator runs")
        check(generator.listening_sockets() == [], "the generator listens on nothing")
        check(refused(socket.AF_INET, "127.0.0.1"), "127.0.0.1:5025 refuses")
        check(refused(socket.AF_INET6, "::1"), "[::1]:5025 refuses")
    finally:
        generator.stop()
    check(not os.path.exists(os.path.join(os.environ.get("XDG_CONFIG_HOME", "/nonexistent"),
                                          "Kellwick", "Varnel Generator.ini"))
          or "Remote" not in open(os.path.join(os.environ["XDG_CONFIG_HOME"], "Kellwick",
                                               "Varnel Generator.ini")).read(),
          "no remote setting written")


def command_client(port, count, results, index):
    """Sends `count` commands, every tenth a query, each line answered in order."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            reader = s.makefile("r", newline="\n")
            answered = 0
            for i in range(count):
                if i % 10 == 9:
                    s.sendall(b"PULS:DCYC?\n")
                    answered += reader.readline().strip() != ""
                else:
                    s.sendall(("PULS:DCYC %d\n" % (i % 90 + 10)).encode())
            s.sendall(b"*OPC?;SYST:ERR?\n")
            final = reader.readline().strip()
            results[index] = (answered, final)
    except OSError as error:
        results[index] = (0, str(error))


def flood(port, results):
    """10 MB without a line feed, then a line: refused, and the client still served."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
            block = b"X" * 65536
            for _ in range(10 * 1024 * 1024 // len(block)):
                s.sendall(block)
            s.sendall(b"\nSYST:ERR?\n")
            results["flood"] = s.makefile("r").readline().strip()
    except OSError as error:
        results["flood"] = str(error)


def stress(program):
    port = free_port()
    generator = Generator(program, ["--remote", str(port)],
                          {"QT_LOGGING_RULES": "varnel.audio.debug=true",
                           "QT_MESSAGE_PATTERN": "%{category}: %{message}"})
    try:
        if not generator.wait_for_port(port):
            print(generator.output())
            skip("the generator does not listen on port %d" % port)
        with socket.create_connection(("127.0.0.1", port), timeout=30) as control:
            reader = control.makefile("r")
            control.sendall(b"LOOP ON;:FREQ 1000;:OUTP ON;:OUTP?\n")
            check(reader.readline().strip() == "1", "a looping tone plays")
            time.sleep(1)
            rss_before = generator.rss_kib()

            # The control client holds one of the eight places: seven more beside the
            # flood, then eight in all again, each 1000 commands.
            # The generator's memory while the clients run, every 50 ms.
            peak = [rss_before]
            sampling = threading.Event()

            def sample():
                while not sampling.wait(0.05):
                    peak[0] = max(peak[0], generator.rss_kib())

            sampler = threading.Thread(target=sample, daemon=True)
            sampler.start()
            results = {}
            threads = [threading.Thread(target=flood, args=(port, results))]
            threads += [threading.Thread(target=command_client, args=(port, 1000, results, i))
                        for i in range(6)]
            started = time.monotonic()
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(120)
            check(results.get("flood", "").startswith("-363,"),
                  "the 10 MB line was refused (%s)" % results.get("flood", "")[:60])
            good = [i for i in range(6) if results.get(i, (0, ""))[0] == 100
                    and results[i][1] == '1;0,"No error"']
            check(len(good) == 6, "beside the flood, 6 clients got all 100 answers of "
                  "their 1000 commands (%d did; %s)" % (len(good), results.get(0)))

            # Eight at once with the control client: a ninth is refused at once.
            time.sleep(0.5)
            hold = [socket.create_connection(("127.0.0.1", port), timeout=10) for _ in range(7)]
            served = 0
            for s in hold:
                s.sendall(b"*IDN?\n")
                served += s.makefile("r").readline().strip() == IDN
            check(served == 7, "seven more clients are served beside this one (%d)" % served)
            ninth = socket.create_connection(("127.0.0.1", port), timeout=5)
            ninth.settimeout(5)
            try:
                refused = ninth.recv(1) == b""
            except ConnectionResetError:
                refused = True
            except socket.timeout:
                refused = False
            check(refused, "a ninth client is refused at once")
            ninth.close()
            for s in hold:
                s.close()
            time.sleep(0.3)
            results = {}
            threads = [threading.Thread(target=command_client, args=(port, 1000, results, i))
                       for i in range(7)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(120)
            good = [i for i in range(7) if results.get(i, (0, ""))[0] == 100]
            check(len(good) == 7, "7 clients beside this one got all their answers (%d)"
                  % len(good))
            print("     the stress took %.1f s" % (time.monotonic() - started))
            sampling.set()
            sampler.join()
            rss_after = generator.rss_kib()
            print("     memory: %d KiB before, %d KiB at most, %d KiB after"
                  % (rss_before, peak[0], rss_after))
            if generator.sanitized():
                print("     memory not judged: the sanitizers' quarantine holds freed memory")
            else:
                check(max(peak[0], rss_after) - rss_before < 8 * 1024,
                      "memory stays flat (+%d KiB at most)"
                      % (max(peak[0], rss_after) - rss_before))

            control.sendall(b"*IDN?\n")
            check(reader.readline().strip() == IDN, "the control client is still served")
            control.sendall(b"OUTP OFF;:OUTP?\n")
            check(reader.readline().strip() == "0", "the tone stops")
            time.sleep(0.5)
        underruns = [int(m) for m in re.findall(r"varnel\.audio: .*; (\d+) underruns",
                                                 generator.output())]
        check(len(underruns) == 1 and underruns[0] == 0,
              "the tone had no underrun (%s)" % underruns)
    finally:
        generator.stop()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("clients", "off", "stress"):
        print(__doc__)
        return 2
    {"clients": clients, "off": off_by_default, "stress": stress}[sys.argv[1]](sys.argv[2])
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
