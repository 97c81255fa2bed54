"""Runs simjtag-bitbang and OpenOCD against it (the tests' side of the
bridge): the bridge serves the chain of a simprobe configuration on a free
loopback port, OpenOCD drives it through its remote_bitbang adapter.

    with Bridge(bin_dir, config, trace) as b:
        rc, out = openocd(bitbang_commands(b.port, [(4, 0x4ba00477)]) + ["init", "shutdown"])
"""
import os
import re
import subprocess

OPENOCD_TIMEOUT = 60  # seconds for one OpenOCD run, the "timeout" command around it


class Bridge:
    def __init__(self, bin_dir, config, trace=None):
        env = dict(os.environ, SIMPROBE_CONFIG=config)
        env.pop("SIMPROBE_TRACE", None)
        if trace:
            env["SIMPROBE_TRACE"] = trace
        self.proc = subprocess.Popen([os.path.join(bin_dir, "simjtag-bitbang"), "-port", "0"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not m:
            self.stop()
            raise RuntimeError("simjtag-bitbang did not start: " + line + self.proc.stderr.read())
        self.port = int(m.group(1))

    def stop(self, timeout=10):
        """Waits for the bridge's end (its client went); its exit code and error output."""
        if self.proc.stderr.closed:
            return self.proc.returncode, ""
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        err = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode, err

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
        self.stop()


def bitbang_commands(port, taps):
    """OpenOCD commands for the bridge on port and a chain of (irlen,
    expected IDCODE or None), nearest TDO first (OpenOCD's order of
    declaration, as its IDCODE scan reads them)."""
    cmds = ["adapter driver remote_bitbang", "remote_bitbang host 127.0.0.1", "remote_bitbang port %d" % port,
            "transport select jtag", "gdb_port disabled", "telnet_port disabled", "tcl_port disabled"]
    for i, (irlen, idcode) in enumerate(taps):
        cmd = "jtag newtap t%d tap -irlen %d" % (i, irlen)
        if idcode is not None:
            cmd += " -expected-id 0x%08x" % idcode
        cmds.append(cmd)
    return cmds


def openocd(commands, cwd=None):
    """Runs OpenOCD with the commands (each one -c) under timeout: its exit code and all its output."""
    args = ["timeout", str(OPENOCD_TIMEOUT), "openocd"]
    for c in commands:
        args += ["-c", c]
    p = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return p.returncode, p.stdout
