"""What the scripts that run the trial build share: a virtual display of their own and the
environment of a first start (a fresh home folder, no updates from the network)."""

import os
import subprocess


def start_virtual_display(size="1600x1000x24"):
    """Starts Xvfb on a free display number and returns the process and the display's name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().decode().strip()
    if not number:
        xvfb.wait()
        raise RuntimeError("Xvfb ended before it named its display")
    return xvfb, ":" + number


def trial_environment(home, display):
    """The environment of a first start with `home` as the home folder, on `display`."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and not k.lower().endswith("_proxy") and k not in ("HOME", "DISPLAY")}
    runtime = home / "run"
    runtime.mkdir(parents=True, exist_ok=True)
    os.chmod(runtime, 0o700)
    env.update({
        "HOME": str(home),
        "XDG_RUNTIME_DIR": str(runtime),
        "DISPLAY": display,
        # The connect page checks for updates at start: through a closed loopback port.
        "https_proxy": "http://127.0.0.1:9",
    })
    return env
