#!/usr/bin/python3
"""Opens a URL in headless Chromium and prints the value of a JavaScript expression.

Usage: cdp.py CHROMIUM PROFILE_DIR URL WAIT_EXPRESSION RESULT_EXPRESSION [TIMEOUT]

Chromium is driven over the DevTools protocol on a pipe (--remote-debugging-pipe:
JSON messages ending in a NUL byte, read on descriptor 3, written on 4), so no port
is opened. After the page's load, WAIT_EXPRESSION is evaluated every 20 ms until it is
true; then RESULT_EXPRESSION (awaited when it is a promise) is printed as JSON.
Exit status 1 when the wait times out or an expression throws.
"""
import fcntl
import json
import os
import subprocess
import sys
import time

FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-pipe", "--window-size=800,600",
]


class Browser:
    def __init__(self, chromium, profile):
        # Moved above 4 first, so that putting them at 3 and 4 is never a no-op that
        # would leave them closing on exec.
        pipes = (*os.pipe(), *os.pipe())
        to_browser_r, self.to_browser, self.from_browser, from_browser_w = (
            fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10) for fd in pipes)
        for fd in pipes:
            os.close(fd)

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            [chromium, *FLAGS, "--user-data-dir=" + profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=None if os.environ.get("CDP_DEBUG") else subprocess.DEVNULL,
            preexec_fn=child_fds, close_fds=False)  # the pipes' own descriptors close on exec
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0

    def call(self, method, params=None, session=None, deadline=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                if deadline and time.monotonic() > deadline:
                    raise TimeoutError(method)
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise EOFError("chromium closed the pipe")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(line)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(reply["error"].get("message"))
                return reply.get("result", {})

    def close(self):
        try:
            self.call("Browser.close", deadline=time.monotonic() + 5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def evaluate(browser, session, expression, deadline):
    result = browser.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                               "returnByValue": True}, session, deadline)
    if "exceptionDetails" in result:
        raise RuntimeError(json.dumps(result["exceptionDetails"]))
    return result["result"].get("value")


def attach_to_page(browser, deadline):
    """The session of the browser's first page."""
    targets = browser.call("Target.getTargets", deadline=deadline)["targetInfos"]
    page = next(t for t in targets if t["type"] == "page")
    return browser.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                        deadline=deadline)["sessionId"]


def wait_for(browser, session, condition, deadline):
    """Returns when the page's condition holds; TimeoutError at the deadline."""
    while not evaluate(browser, session, condition, deadline):
        if time.monotonic() > deadline:
            raise TimeoutError("waiting for " + condition)
        time.sleep(0.02)


def open_page(browser, session, url, wait, deadline, landed="location.href !== 'about:blank'"):
    """Opens url and returns when the page has loaded (landed holds: the first page
    left about:blank; a page opened after another can tell by its address) and wait
    holds."""
    browser.call("Page.navigate", {"url": url}, session, deadline)
    wait_for(browser, session, "document.readyState === 'complete' && " + landed + " && Boolean(" + wait + ")",
             deadline)


def main():
    chromium, profile, url, wait, expression = sys.argv[1:6]
    timeout = float(sys.argv[6]) if len(sys.argv) > 6 else 30
    deadline = time.monotonic() + timeout
    browser = Browser(chromium, profile)
    try:
        session = attach_to_page(browser, deadline)
        open_page(browser, session, url, wait, deadline)
        print(json.dumps(evaluate(browser, session, expression, deadline)))
    except Exception as error:
        print("cdp.py: " + str(error), file=sys.stderr)
        return 1
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
