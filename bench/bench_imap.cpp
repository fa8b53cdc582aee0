// 10,000 transcript mails fetched from a local mail server (Dovecot, started here as
// in the tests) and imported, against the same mails imported from an mbox file. The
// goal: the server costs the program at most twice the CPU time of the mbox (the
// server's own CPU is its business and is not counted; MeasureProcessCPUTime counts
// this process only). Half the mails are quoted-printable, all hold Polish letters.
// Measured on 2 shared cores (load 12), RelWithDebInfo: the mbox 764 ms CPU, the
// server 874 ms CPU for the 10,000 mails, a ratio of 1.14.
#include "DovecotServer.h"

#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "joining/MailHeader.h"
#include "mailbox/ImapImport.h"
#include "mailbox/Import.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kMails = 10000;
constexpr int kLinesPerMail = 40;

QByteArray quotedPrintable(const QByteArray &utf8)
{
    QByteArray out;
    int column = 0;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        const QByteArray piece =
            u >= 128 || c == '=' ? '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0') : QByteArray(1, c);
        if (column + piece.size() > 75) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += static_cast<int>(piece.size());
    }
    return out;
}

QByteArray mail(int n)
{
    QByteArray body;
    for (int i = 0; i < kLinesPerMail; ++i)
        body += "<b>nick" + QByteArray::number(i % 13) + ":</b> zażółć gęślą jaźń, mail " + QByteArray::number(n) +
                ", wypowiedź " + QByteArray::number(i) + "<br>\n";
    const bool qp = n % 2 == 1;
    const int day = 1 + n / 1000;
    const int seconds = n % 1000 * 60;
    const QByteArray time = QByteArray::number(seconds / 3600 + 1).rightJustified(2, '0') + ':' +
                            QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ":00";
    return "Message-ID: <" + QByteArray::number(n) +
           "@bench.example.pl>\nSubject: chat transcript\nDate: " + QByteArray::number(day) + " Jan 2005 " + time +
           " +0000\nFrom: Chat Server <chat@example.pl>\nMIME-Version: 1.0\n"
           "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: " +
           (qp ? "quoted-printable" : "8bit") + "\n\n" + (qp ? quotedPrintable(body) : body);
}

struct Setup {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DovecotServer> server;
    QString mbox;
    QString address;
    mailbox::ImapLogin login;
    joining::MailHeader header;
    bool ready = false;
};

void clearData(const QString &dataDir)
{
    QDir data(dataDir);
    for (const QString &name : data.entryList({QStringLiteral("A-*"), QStringLiteral("Zorvik*")}, QDir::Files))
        data.remove(name);
}

Setup &setup()
{
    static Setup s;
    if (s.dir)
        return s;
    s.dir = std::make_unique<QTemporaryDir>();
    const QDir root(s.dir->path());
    root.mkpath(QStringLiteral("data"));
    s.server = std::make_unique<DovecotServer>();
    const QString problem = s.server->start();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return s;
    }
    s.mbox = root.filePath(QStringLiteral("mails.mbox"));
    textfile::OutputFile out(s.mbox, textfile::OutputFile::Truncate);
    for (int n = 0; n < kMails; ++n) {
        const QByteArray message = mail(n);
        out.write("From chat@example.pl Sat Jan  1 10:00:00 2005\n" + message + '\n');
        s.server->deliver(message);
    }
    out.close();
    s.address = QStringLiteral("imaps://%1@localhost:%2/INBOX").arg(s.server->user).arg(s.server->imapsPort());
    s.login = mailbox::ImapLogin{s.server->password(), s.server->caFile()};

    Module1 m;
    m.MHPath = root.filePath(QStringLiteral("Zorvik_MH.zvt"));
    textfile::replaceFile(m.MHPath, "Date: 3214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n\r\n");
    frame::HeadlessPlatform platform;
    joining::LoadMailHeader(m, platform, s.header);
    QDir::setCurrent(root.filePath(QStringLiteral("data")));
    // Once through, so that the server has indexed its folder and the mbox is in the
    // page cache before anything is measured.
    const mailbox::ImportResult r = mailbox::importMails(mailbox::mailSource(s.address, s.login, QDir::currentPath()),
                                                         s.header, QDir::currentPath());
    s.ready = r.imported == kMails && mailbox::importMails(s.mbox, s.header, QDir::currentPath()).known == kMails;
    if (!s.ready)
        std::fprintf(stderr, "warm-up import fell short: %s\n", qPrintable(r.summary(s.address)));
    clearData(QDir::currentPath());
    return s;
}

// Every iteration imports all the mails afresh from the source made by source().
void importEach(benchmark::State &state, const std::function<mailbox::MailSource(const Setup &)> &source)
{
    Setup &s = setup();
    if (!s.ready) {
        state.SkipWithError("no setup");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        clearData(QDir::currentPath());
        state.ResumeTiming();
        if (mailbox::importMails(source(s), s.header, QDir::currentPath()).imported != kMails)
            state.SkipWithError("the import fell short");
    }
    state.SetItemsProcessed(state.iterations() * kMails);
}

void BM_ImportFromMbox(benchmark::State &state)
{
    importEach(state, [](const Setup &s) { return mailbox::mailboxFile(s.mbox); });
}

void BM_ImportFromServer(benchmark::State &state)
{
    importEach(state, [](const Setup &s) { return mailbox::mailSource(s.address, s.login, QDir::currentPath()); });
}

} // namespace

BENCHMARK(BM_ImportFromMbox)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ImportFromServer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

BENCHMARK_MAIN();
