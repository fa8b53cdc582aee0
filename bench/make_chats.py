#!/usr/bin/env python3
"""Writes a data directory of saved transcript mails for the whole-join measurements
(joincost.sh, syscalls.sh): one A file per chat day, each mail holding the last
lines of the day's chat so that it overlaps the mail before it, as the chat server
sends them. Windows-1250 text with CR LF, Polish letters, short lines such as ":)"
repeated throughout and every tenth utterance broken over two lines.

  make_chats.py small DIR   40 days, 40 mails a day:    1,600 mails, 484k lines, 33 MB
  make_chats.py large DIR   1,000 days, 50 mails a day: 50,000 mails, 3.2M lines, 220 MB

DIR/files gets the mail header description and the templates, DIR/data the A files.
"""
import datetime
import os
import sys

SHAPES = {
    # days, mails a day, utterances a mail holds, of them new
    "small": (40, 40, 270, 90),
    "large": (1000, 50, 54, 18),
}

MH = b"Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n\r\n"
TH = b"<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n"
TT = b"</body></html>\r\n"
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def utterance(day, i):
    k = i % 7
    if k == 0:
        return b":)"
    if k == 3:
        return b"<b>ewa:</b> :D"
    return (b"<b>nick%d:</b> wypowied\x9f %d dnia %d, za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1, "
            b"i jeszcze troch\xea tekstu rozmowy na czacie" % (i % 23, i, day))


def mail(day, date, k, held, new):
    sent = datetime.datetime(date.year, date.month, date.day, 20, 0) + datetime.timedelta(seconds=97 * k)
    out = [b"Subject: chat transcript\r\n",
           ("Date: %s, %d %s %d %02d:%02d:%02d +0100\r\n" % (
               DAYS[sent.weekday()], sent.day, MONTHS[sent.month - 1], sent.year,
               sent.hour, sent.minute, sent.second)).encode("ascii"),
           b"From: chat server\r\n", b"\r\n"]
    # The chat began before the day's first mail, so every mail is full.
    for i in range(k * new, k * new + held):
        u = utterance(day, i)
        if i % 10 == 5:
            out.append(u[:10] + b"\r\n" + u[10:] + b"<br>\r\n")
        else:
            out.append(u + b"<br>\r\n")
    out.append(b"</body></html>\r\n")
    return b"".join(out)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SHAPES:
        sys.exit("usage: make_chats.py small|large DIR")
    days, mails, held, new = SHAPES[sys.argv[1]]
    root = sys.argv[2]
    os.makedirs(os.path.join(root, "files"), exist_ok=True)
    os.makedirs(os.path.join(root, "data"), exist_ok=True)
    for name, text in (("Zorvik_MH.zvt", MH), ("Zorvik_TH-czat.zvt", TH), ("Zorvik_TT.zvt", TT)):
        with open(os.path.join(root, "files", name), "wb") as f:
            f.write(text)
    start = datetime.date(2005, 1, 3)
    for day in range(days):
        date = start + datetime.timedelta(days=day)
        with open(os.path.join(root, "data", "A-%s.txt" % date.isoformat()), "wb") as f:
            for k in range(mails):
                f.write(mail(day, date, k, held, new))


if __name__ == "__main__":
    main()
