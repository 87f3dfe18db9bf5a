# A loopback FTP server for the tests: serves ROOT to USER/PASSWORD on 127.0.0.1, prints the port
# it listens on and ends when its standard input closes (the test that started it has gone).
# With CERTIFICATE and KEY it speaks FTP over TLS (AUTH TLS) and requires it on the commands and on
# every data connection. With --drops-tail N it keeps all but the last N bytes of every file it
# receives and still answers "226 Transfer complete" (a server that loses the end of an upload).
import ctypes
import errno
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

arguments = sys.argv[1:]
drops_tail = 0
if "--drops-tail" in arguments:
    at = arguments.index("--drops-tail")
    drops_tail = int(arguments[at + 1])
    del arguments[at:at + 2]
root, user, password = arguments[:3]
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")


class HonestEnd:
    # pyftpdlib answers "226 Transfer complete" however an upload's data connection ends, a reset
    # included: what the client had still to send is lost and the client is told the file is whole.
    # A connection that did not end cleanly is answered 426, as a real server does.
    cut_short = False

    def ended_cleanly(self):
        return not self.cut_short

    def close(self):
        if self.receive and self._resp and self._resp[0].startswith("226") and not self.ended_cleanly():
            self.transfer_finished = False
            self._resp = ("426 Connection closed; transfer aborted.", logging.debug)
        super().close()


class Data(HonestEnd, DTPHandler):
    def recv(self, buffer_size):
        try:
            data = self.socket.recv(buffer_size)
        except OSError as error:
            if error.errno not in (errno.ECONNRESET, errno.ECONNABORTED, errno.EPIPE, errno.ENOTCONN):
                raise
            self.cut_short = True
            data = b""
        if not data:
            self.handle_close()
        return data


handler = FTPHandler
handler.dtp_handler = Data
if len(arguments) > 4:
    from OpenSSL import SSL
    from OpenSSL._util import ffi
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataTls(HonestEnd, TLS_DTPHandler):
        # libcurl starts the TLS handshake of a passive data connection as soon as it connects,
        # before it sends the transfer command; pyftpdlib takes a data connection that is readable
        # before its transfer for one the client closed, and drops it. A handshake under way is
        # read instead.
        def readable(self):
            return self._ssl_accepting or super().readable()

        # Over TLS an upload ends with the client's close_notify; a reset or a bare end of the
        # connection may have cut it short.
        def ended_cleanly(self):
            if not isinstance(self.socket, SSL.Connection):
                return True
            return bool(self.socket.get_shutdown() & SSL.RECEIVED_SHUTDOWN)

    class ControlTls(TLS_FTPHandler):
        dtp_handler = DataTls
        certfile, keyfile = arguments[3:5]
        tls_control_required = True
        tls_data_required = True

    # No session tickets after the handshake: under TLS 1.3 the server sends them once it has read
    # the client's Finished, and on a data connection the client may by then have written the
    # whole upload and closed its end; the tickets then meet a closed socket, whose reset throws
    # away what the client's system had not yet delivered.
    context = ControlTls.get_ssl_context()
    ssl_library = ctypes.CDLL("libssl.so.3")
    ssl_library.SSL_CTX_set_num_tickets.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    if ssl_library.SSL_CTX_set_num_tickets(int(ffi.cast("intptr_t", context._context)), 0) != 1:
        sys.exit("no session tickets could not be set")
    handler = ControlTls
handler.authorizer = authorizer
if drops_tail:
    # Called once the file is closed, before the "226" queued for the client goes out.
    def on_file_received(self, path):
        os.truncate(path, max(0, os.path.getsize(path) - drops_tail))

    handler.on_file_received = on_file_received
handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=watch_stdin, daemon=True).start()
server.serve_forever()
