#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serial lines for the Windows test programs under Wine.

The equipment emulator inside a Windows test program cannot make a
pseudo-terminal, and a line in its own process is no device that another
program (kestralin-cli.exe) can open. This server, started on the Linux side
before the suite, makes the line for it: for each connection it creates a
pseudo-terminal pair, links the slave side into the Wine prefix as a COM
port (dosdevices/comN, the way Wine maps a real serial port), and relays the
bytes between the master side and the connection. Every program under test
then opens a real COM port through Wine's serial driver.

Protocol on 127.0.0.1: the client sends one line, "line raw" or
"line terminal" (the slave side keeps a terminal's defaults, echo, canonical
input, XON/XOFF, until the program sets the line up), and reads back one line,
"COMn" or "error <reason>". From then on the connection carries the
equipment's side of the line. Closing it pulls the cable: the pair is closed
and the COM port unlinked.

Prints the address it listens on ("127.0.0.1:PORT") as its first line; runs
until killed. COM numbers are taken from FIRST_PORT up, skipping any that the
prefix already names.
"""

import errno
import os
import selectors
import socket
import sys
import termios

FIRST_PORT = 100
LAST_PORT = 255
BUFFER_LIMIT = 1 << 16


class Line:
    def __init__(self, server, conn):
        self.server = server
        self.conn = conn
        self.master = -1
        self.slave = -1
        self.link = None
        self.number = None
        self.request = b""
        self.to_pty = bytearray()
        self.to_conn = bytearray()
        self.open = False
        # Set once the line is closed: events that the same select() returned
        # for its descriptors are stale then (and the numbers may be reused).
        self.closed = False

    def start(self, raw):
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = attrs
        if raw:
            iflag &= ~(termios.IGNBRK | termios.BRKINT | termios.PARMRK | termios.ISTRIP | termios.INLCR
                       | termios.IGNCR | termios.ICRNL | termios.IXON)
            oflag &= ~termios.OPOST
            lflag &= ~(termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG | termios.IEXTEN)
            cflag &= ~(termios.CSIZE | termios.PARENB)
            cflag |= termios.CS8 | termios.CLOCAL | termios.CREAD
        else:
            iflag |= termios.IXON | termios.ICRNL
            oflag |= termios.OPOST | termios.ONLCR
            lflag |= termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN
        termios.tcsetattr(self.slave, termios.TCSANOW,
                          [iflag, oflag, cflag, lflag, termios.B115200, termios.B115200, cc])
        os.set_blocking(self.master, False)
        self.number, self.link = self.server.claim(os.ttyname(self.slave))
        self.open = True
        self.server.selector.register(self.master, selectors.EVENT_READ, self)

    def fail(self, reason):
        try:
            self.conn.sendall(("error %s\n" % reason).encode())
        except OSError:
            pass
        self.close()

    def on_request(self):
        try:
            data = self.conn.recv(256)
        except OSError:
            self.close()
            return
        if not data:
            self.close()
            return
        self.request += data
        if b"\n" not in self.request:
            if len(self.request) > 200:
                self.fail("request too long")
            return
        words = self.request.split(b"\n", 1)[0].split()
        if len(words) != 2 or words[0] != b"line" or words[1] not in (b"raw", b"terminal"):
            self.fail("unknown request")
            return
        try:
            self.start(words[1] == b"raw")
        except OSError as e:
            self.fail("cannot create the pseudo-terminal: %s" % e.strerror)
            return
        except RuntimeError as e:
            self.fail(str(e))
            return
        self.conn.sendall(b"COM%d\n" % self.number)
        self.update()

    def update(self):
        if not self.open:
            return
        conn_events = 0
        if len(self.to_pty) < BUFFER_LIMIT:
            conn_events |= selectors.EVENT_READ
        if self.to_conn:
            conn_events |= selectors.EVENT_WRITE
        master_events = 0
        if len(self.to_conn) < BUFFER_LIMIT:
            master_events |= selectors.EVENT_READ
        if self.to_pty:
            master_events |= selectors.EVENT_WRITE
        sel = self.server.selector
        for fd, events in ((self.conn, conn_events), (self.master, master_events)):
            if events:
                try:
                    sel.modify(fd, events, self)
                except KeyError:
                    sel.register(fd, events, self)
            else:
                try:
                    sel.unregister(fd)
                except KeyError:
                    pass

    def on_event(self, fileobj, events):
        if self.closed:
            return
        if not self.open:
            self.on_request()
            return
        try:
            if fileobj is self.conn:
                if events & selectors.EVENT_READ:
                    data = self.conn.recv(BUFFER_LIMIT)
                    if not data:
                        self.close()
                        return
                    self.to_pty += data
                if events & selectors.EVENT_WRITE and self.to_conn:
                    n = self.conn.send(self.to_conn)
                    del self.to_conn[:n]
            else:
                if events & selectors.EVENT_READ:
                    try:
                        self.to_conn += os.read(self.master, BUFFER_LIMIT)
                    except OSError as e:
                        # EIO: no program holds the slave side for the
                        # moment (this server keeps it open, so only briefly).
                        if e.errno not in (errno.EIO, errno.EAGAIN, errno.EINTR):
                            raise
                if events & selectors.EVENT_WRITE and self.to_pty:
                    try:
                        n = os.write(self.master, self.to_pty)
                        del self.to_pty[:n]
                    except OSError as e:
                        if e.errno not in (errno.EAGAIN, errno.EINTR):
                            raise
            if self.to_pty:
                try:
                    n = os.write(self.master, self.to_pty)
                    del self.to_pty[:n]
                except OSError as e:
                    if e.errno not in (errno.EAGAIN, errno.EINTR, errno.EIO):
                        raise
        except (ConnectionError, OSError):
            self.close()
            return
        self.update()

    def close(self):
        if self.closed:
            return
        self.closed = True
        sel = self.server.selector
        for fd in (self.conn, self.master):
            try:
                sel.unregister(fd)
            except (KeyError, ValueError):
                pass
        self.conn.close()
        if self.link:
            try:
                os.unlink(self.link)
            except OSError:
                pass
            self.server.release(self.number)
            self.link = None
        for fd in (self.master, self.slave):
            if fd >= 0:
                os.close(fd)
        self.master = self.slave = -1
        self.open = False


class Server:
    def __init__(self, prefix):
        self.dosdevices = os.path.join(prefix, "dosdevices")
        self.taken = set()
        self.selector = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.selector.register(self.listener, selectors.EVENT_READ, None)

    def address(self):
        host, port = self.listener.getsockname()
        return "%s:%d" % (host, port)

    def claim(self, slave_path):
        for n in range(FIRST_PORT, LAST_PORT + 1):
            link = os.path.join(self.dosdevices, "com%d" % n)
            if n in self.taken or os.path.lexists(link):
                continue
            os.symlink(slave_path, link)
            self.taken.add(n)
            return n, link
        raise RuntimeError("no free COM number in COM%d..COM%d" % (FIRST_PORT, LAST_PORT))

    def release(self, n):
        self.taken.discard(n)

    def run(self):
        while True:
            for key, events in self.selector.select():
                if key.data is None:
                    conn, _ = self.listener.accept()
                    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                    conn.setblocking(False)
                    line = Line(self, conn)
                    self.selector.register(conn, selectors.EVENT_READ, line)
                elif not key.data.closed:
                    # One line's fault ends that line, never the server.
                    try:
                        key.data.on_event(key.fileobj, events)
                    except OSError as e:
                        print("wine_serial_lines: COM%s: %s" % (key.data.number, e), file=sys.stderr)
                        key.data.close()


def main():
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.isdir(os.path.join(prefix, "dosdevices")):
        print("wine_serial_lines: WINEPREFIX names no Wine prefix", file=sys.stderr)
        return 2
    server = Server(prefix)
    print(server.address(), flush=True)
    try:
        server.run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
