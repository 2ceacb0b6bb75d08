#!/usr/bin/python3
"""A mail relay on 127.0.0.1 for the problem report tests, on Debian's aiosmtpd.

Prints "smtp://127.0.0.1:<port>" once it listens. Requires STARTTLS and AUTH (LOGIN or
PLAIN with --user/--password) unless told otherwise, and writes into --out:
  events.txt       one line per AUTH, MAIL, RCPT and DATA: "<command> tls=<0|1> ok=<0|1>"
  <n>.envelope     "from <address>", then "rcpt <address>" per recipient
  <n>.headers      the message's header block as received
  <n>.body         the body, decoded from its transfer encoding, in its charset as bytes
"""

import argparse
import asyncio
import base64
import email
import email.policy
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Relay:
    def __init__(self, args):
        self.args = args
        self.count = 0
        self.stalled = False

    def event(self, line):
        with open(os.path.join(self.args.out, "events.txt"), "a") as events:
            events.write(line + "\n")

    async def stall(self, command):
        if self.args.stall_once == command and not self.stalled:
            self.stalled = True
            self.event(command + " stalled")
            # Nothing more is answered on this connection meanwhile, QUIT included.
            await asyncio.sleep(self.args.stall_seconds)

    @staticmethod
    def quoted(data):
        # The client's responses to the login, as a careless relay quotes them back.
        plain = base64.b64encode(b"\0" + data.login + b"\0" + data.password).decode()
        return "%s %s %s" % (plain, base64.b64encode(data.password).decode(),
                             data.password.decode())

    def authenticate(self, server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login.decode() == self.args.user
              and data.password.decode() == self.args.password)
        self.event("AUTH tls=%d ok=%d" % (session.ssl is not None, ok))
        if self.args.reflect == "auth" and isinstance(data, LoginPassword):
            return AuthResult(success=False, handled=False,
                              message="535 5.7.8 Credentials rejected: " + self.quoted(data))
        return AuthResult(success=ok, handled=False, auth_data=data)

    async def handle_MAIL(self, server, session, envelope, address, options):
        await self.stall("MAIL")
        self.event("MAIL tls=%d ok=1" % (session.ssl is not None))
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        if self.args.reflect == "mail" and isinstance(session.auth_data, LoginPassword):
            return "250 OK, sender of the session '%s'" % self.quoted(session.auth_data)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        self.event("RCPT tls=%d ok=1" % (session.ssl is not None))
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        await self.stall("DATA")
        self.event("DATA tls=%d ok=1" % (session.ssl is not None))
        self.count += 1
        base = os.path.join(self.args.out, str(self.count))
        raw = envelope.original_content
        with open(base + ".envelope", "w") as out:
            out.write("from %s\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                out.write("rcpt %s\n" % rcpt)
        head, _, _ = raw.partition(b"\r\n\r\n")
        with open(base + ".headers", "wb") as out:
            out.write(head + b"\r\n")
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        with open(base + ".body", "wb") as out:
            out.write(message.get_payload(decode=True) or b"")
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--no-starttls", action="store_true")
    parser.add_argument("--stall-once", default="",
                        help="MAIL or DATA: the first MAIL FROM, or the end of the first "
                             "message, gets no answer for --stall-seconds")
    parser.add_argument("--stall-seconds", type=float, default=120)
    parser.add_argument("--reflect", default="", choices=["", "auth", "mail"],
                        help="auth: refuse the login, quoting it; mail: accept it and quote "
                             "it in the answer to MAIL FROM")
    args = parser.parse_args()

    relay = Relay(args)
    context = None
    if not args.no_starttls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def protocol():
        return SMTP(relay, hostname="relay.test", tls_context=context,
                    require_starttls=context is not None, auth_required=True,
                    auth_require_tls=context is not None,
                    authenticator=relay.authenticate, loop=loop)

    server = loop.run_until_complete(loop.create_server(protocol, sock=listener))
    print("smtp://127.0.0.1:%d" % listener.getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
