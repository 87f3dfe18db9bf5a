# A loopback FTP server for the tests: serves ROOT to USER/PASSWORD on 127.0.0.1, prints the port
# it listens on and ends when its standard input closes (the test that started it has gone).
# With CERTIFICATE and KEY it speaks FTP over TLS (AUTH TLS) and requires it on the commands and on
# every data connection.
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password = sys.argv[1:4]
logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = FTPHandler
if len(sys.argv) > 5:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataTls(TLS_DTPHandler):
        # libcurl starts the TLS handshake of a passive data connection as soon as it connects,
        # before it sends the transfer command; pyftpdlib takes a data connection that is readable
        # before its transfer for one the client closed, and drops it. A handshake under way is
        # read instead.
        def readable(self):
            return self._ssl_accepting or super().readable()

    class ControlTls(TLS_FTPHandler):
        dtp_handler = DataTls
        certfile, keyfile = sys.argv[4:6]
        tls_control_required = True
        tls_data_required = True

    handler = ControlTls
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=watch_stdin, daemon=True).start()
server.serve_forever()
