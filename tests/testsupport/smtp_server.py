# A loopback SMTP server for the tests: takes USER/PASSWORD (AUTH PLAIN or LOGIN, no TLS needed),
# offers STARTTLS when a certificate and key are given, writes every message it accepts to
# OUTDIR/NNNN.eml with an envelope file NNNN.env beside it, prints its port and ends when its
# standard input closes.
import asyncio
import os
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

warnings.simplefilter("ignore")  # AUTH without TLS is what the mail relay speaks
outdir, user, password = sys.argv[1:4]
certificate = sys.argv[4] if len(sys.argv) > 5 else None
key = sys.argv[5] if len(sys.argv) > 5 else None


class Handler:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(outdir) if f.endswith(".eml")])
        base = os.path.join(outdir, "%04d" % n)
        with open(base + ".env", "w") as f:
            f.write("from=%s\n" % envelope.mail_from)
            for r in envelope.rcpt_tos:
                f.write("to=%s\n" % r)
            f.write("authenticated=%s\n" % bool(session.authenticated))
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
          and auth_data.password == password.encode())
    return AuthResult(success=ok, handled=False)


context = None
if certificate:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(certificate, key)


def factory():
    return SMTP(Handler(), hostname="localhost", authenticator=authenticator, auth_required=True,
                auth_require_tls=False, tls_context=context, require_starttls=False)


loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)
server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
print(server.sockets[0].getsockname()[1], flush=True)


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=watch_stdin, daemon=True).start()
loop.run_forever()
