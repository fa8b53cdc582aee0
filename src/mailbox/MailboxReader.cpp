#include "mailbox/MailboxReader.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "mailbox/EncodedWords.h"
#include "mailbox/GObjectPtr.h"
#include "mailbox/MboxSplitter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace mailbox {

namespace {

// How long a delivery may hold the mbox before the reading gives up, and the age
// at which a dot-lock is taken for one a crashed program left behind (procmail's
// and mutt's rule).
constexpr int kLockWaitMs = 5000;
constexpr qint64 kStaleDotLockSeconds = 5 * 60;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// An encoded word may hide a line break; a header value stays on its one line.
QByteArray headerValue(const char *utf8)
{
    QString value = QString::fromUtf8(utf8);
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cp1250::fromUnicode(value);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The parser's findings that mean it may have skipped part of the message.
QString criticalWarning(GMimeParserWarning code)
{
    switch (code) {
    case GMIME_CRIT_INVALID_HEADER_NAME: return QStringLiteral("invalid header name");
    case GMIME_CRIT_CONFLICTING_HEADER: return QStringLiteral("conflicting header");
    case GMIME_CRIT_CONFLICTING_PARAMETER: return QStringLiteral("conflicting header parameter");
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY: return QStringLiteral("multipart without boundary");
    case GMIME_CRIT_NESTING_OVERFLOW: return QStringLiteral("MIME parts nested too deep");
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT: return QStringLiteral("MIME part without headers or content");
    default: return QString();
    }
}

struct ParserSetup {
    GMimeParserOptions *options = nullptr;
    QStringList damage;
    qint64 base = 0; // where the parsed bytes lie in their file

    ParserSetup()
    {
        options = g_mime_parser_options_new();
        // Mail programs write 8-bit headers unencoded; Polish mail is UTF-8 or Windows-1250.
        static const char *fallback[] = {"UTF-8", "windows-1250", nullptr};
        g_mime_parser_options_set_fallback_charsets(options, fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_warning_callback(options, &ParserSetup::warn, this);
    }
    ~ParserSetup() { g_mime_parser_options_free(options); }
    ParserSetup(const ParserSetup &) = delete;
    ParserSetup &operator=(const ParserSetup &) = delete;

    static void warn(gint64 offset, GMimeParserWarning code, const gchar *item, gpointer self)
    {
        const QString what = criticalWarning(code);
        if (what.isEmpty())
            return;
        QString line =
            what + QStringLiteral(" at byte ") + QString::number(static_cast<ParserSetup *>(self)->base + offset);
        if (item && *item)
            line += QStringLiteral(" (") + QString::fromUtf8(item) + QLatin1Char(')');
        static_cast<ParserSetup *>(self)->damage.append(line);
    }
};

GObjectPtr<GMimeMessage> parseBytes(const QByteArray &bytes, ParserSetup &setup)
{
    setup.damage.clear();
    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GObjectPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), setup.options));
}

// Where the header ends: just after its empty line, or the end of a message without body.
qsizetype headerEnd(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0)
            return bytes.size();
        const bool empty = lineEnd == at || (lineEnd == at + 1 && bytes.at(at) == '\r');
        if (empty)
            return lineEnd + 1;
        at = lineEnd + 1;
    }
    return bytes.size();
}

// A Content-Type the library could not read (no "type/subtype") is text/plain.
bool unreadableContentType(GMimeObject *object)
{
    const char *value = g_mime_object_get_header(object, "Content-Type");
    if (!value)
        return false;
    const QByteArray type = QByteArray(value).split(';').first();
    return !type.contains('/');
}

GMimeObject *findTextPart(GMimeObject *object, const char *subtype)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) {
            if (GMimeObject *found = findTextPart(g_mime_multipart_get_part(multipart, i), subtype))
                return found;
        }
        return nullptr;
    }
    if (!GMIME_IS_PART(object))
        return nullptr; // an attached message is not this message's text
    GMimeContentDisposition *disposition = g_mime_object_get_content_disposition(object);
    if (disposition && g_mime_content_disposition_is_attachment(disposition))
        return nullptr;
    if (unreadableContentType(object))
        return std::strcmp(subtype, "plain") == 0 ? object : nullptr;
    GMimeContentType *type = g_mime_object_get_content_type(object);
    return type && g_mime_content_type_is_type(type, "text", subtype) ? object : nullptr;
}

// The text in charset, every byte that cannot be decoded given as U+FFFD and
// counted. nullopt when the charset is unknown.
std::optional<QString> decodeCharset(const QByteArray &bytes, const char *charset, qsizetype &undecodable)
{
    if (g_ascii_strcasecmp(g_mime_charset_canon_name(charset), "UTF-8") == 0) {
        // Qt's decoder is faster than a round through iconv; iconv counts the bad bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError())
            return text;
    }
    iconv_t cd = g_mime_iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QString out;
    out.reserve(bytes.size() + 16);
    char buffer[8192];
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    bool flushed = false;
    while (!flushed) {
        char *to = buffer;
        size_t toLeft = sizeof buffer;
        // Once the input is used up, a last call writes what a stateful charset holds back.
        const bool last = inLeft == 0;
        const size_t done = last ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
        const int error = done == static_cast<size_t>(-1) ? errno : 0;
        out.append(QStringView(reinterpret_cast<const char16_t *>(buffer), (to - buffer) / 2));
        if (error == E2BIG)
            continue;
        if (!last && (error == EILSEQ || error == EINVAL)) {
            // One replacement for each byte, never one for a run: a count the reader can check.
            out += QChar(QChar::ReplacementCharacter);
            ++undecodable;
            ++in;
            --inLeft;
            continue;
        }
        flushed = last || error != 0;
    }
    g_mime_iconv_close(cd);
    return out;
}

// The content of a whole document's body element; text without a body tag as it is.
QByteArray bodyContent(const QByteArray &html)
{
    const auto find = [&](const char *tag, qsizetype from, bool last) -> qsizetype {
        const QByteArray lower = QByteArray(tag);
        const qsizetype n = lower.size();
        qsizetype found = -1;
        for (qsizetype at = html.indexOf('<', from); at >= 0 && at + n <= html.size(); at = html.indexOf('<', at + 1)) {
            if (qstrnicmp(html.constData() + at, lower.constData(), n) != 0)
                continue;
            const char after = at + n < html.size() ? html.at(at + n) : '>';
            if (after != '>' && after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/')
                continue; // <bodyx>, <body-part>
            found = at;
            if (!last)
                break;
        }
        return found;
    };
    const qsizetype open = find("<body", 0, false);
    if (open < 0)
        return html;
    // The tag ends at the first '>' outside a quoted attribute value.
    qsizetype at = open + 5;
    char quote = 0;
    for (; at < html.size(); ++at) {
        const char c = html.at(at);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    if (at >= html.size())
        return html; // a tag that never ends is no body element
    const qsizetype start = at + 1;
    const qsizetype close = find("</body", start, true);
    QByteArray content = html.mid(start, (close < 0 ? html.size() : close) - start);
    if (!content.isEmpty() && !content.endsWith("\r\n"))
        content += "\r\n";
    return content;
}

void addFilter(GMimeStream *filtered, GMimeFilter *filter)
{
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), filter);
    g_object_unref(filter);
}

qsizetype linesBeginning(const QByteArray &bytes, qsizetype from, const char *start, qsizetype enough)
{
    qsizetype count = 0;
    const qsizetype n = qstrlen(start);
    for (qsizetype at = from; at < bytes.size() && count < enough;) {
        if (qstrncmp(bytes.constData() + at, start, n) == 0)
            ++count;
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0)
            break;
        at = lineEnd + 1;
    }
    return count;
}

} // namespace

QString Position::text() const
{
    QString out = QStringLiteral("message ") + QString::number(number);
    if (offset >= 0)
        out += QStringLiteral(" (byte ") + QString::number(offset) + QLatin1Char(')');
    else if (!file.isEmpty())
        out += QStringLiteral(" (") + file + QLatin1Char(')');
    return out;
}

struct Message::Impl {
    QByteArray bytes;
    qint64 base = 0;       // where the bytes lie in their file
    bool fromMbox = false; // the bytes are cut from an mbox, without the line end before the next message
    qsizetype bodyStart = 0;
    GObjectPtr<GMimeMessage> head; // the header alone
    QList<Field> fields;
    // The whole message, built when its text or damage is first asked for.
    mutable bool built = false;
    mutable GObjectPtr<GMimeMessage> whole;
    mutable QStringList damage;
    mutable QString buildProblem;

    void build() const
    {
        if (built)
            return;
        built = true;
        // Only a body of parts can hold a part bomb; a text line may well begin "--".
        GMimeObject *top = g_mime_message_get_mime_part(head.get());
        const bool parts = top && !GMIME_IS_PART(top);
        if (parts && linesBeginning(bytes, bodyStart, "--", kMaxMimeParts + 1) > kMaxMimeParts) {
            buildProblem =
                QStringLiteral("more than %1 MIME part boundaries; the message is not read").arg(kMaxMimeParts);
            return;
        }
        ParserSetup setup;
        setup.base = base;
        whole = parseBytes(bytes, setup);
        damage = setup.damage;
        if (!whole)
            buildProblem = QStringLiteral("the message cannot be parsed");
    }
};

Message::Message(std::unique_ptr<Impl> impl) : d_(std::move(impl))
{
    GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(d_->head.get()));
    const int count = g_mime_header_list_get_count(headers);
    d_->fields.reserve(count);
    const bool mend = libraryLosesTextAfterPadding();
    ParserSetup setup;
    for (int i = 0; i < count; ++i) {
        GMimeHeader *header = g_mime_header_list_get_header_at(headers, i);
        const char *value = g_mime_header_get_value(header);
        QByteArray field = value ? headerValue(value) : QByteArray();
        const char *raw = g_mime_header_get_raw_value(header);
        // Only a value the library would decode wrongly is decoded anew.
        if (mend && raw && mergeBase64Words(QByteArray(raw)) != raw)
            field = headerValue(decodedHeaderText(QByteArray(raw), setup.options).constData());
        d_->fields.append({QByteArray(g_mime_header_get_name(header)), field});
    }
}

Message::~Message() = default;

const QList<Message::Field> &Message::fields() const
{
    return d_->fields;
}

std::optional<QByteArray> Message::field(const QByteArray &name) const
{
    for (const Field &f : d_->fields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.value;
    }
    return std::nullopt;
}

QByteArray Message::identity() const
{
    const char *id = g_mime_message_get_message_id(d_->head.get());
    // An ID that would break the list of imported mails into lines is no use as one.
    if (id && *id && *id != '\t' && !std::strpbrk(id, "\r\n"))
        return QByteArray(id);
    return digest();
}

QByteArray Message::digest() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const char *date = g_mime_object_get_header(GMIME_OBJECT(d_->head.get()), "Date");
    hash.addData(QByteArray(date ? date : "").trimmed());
    hash.addData(QByteArrayView("\n\n"));
    QByteArray body = d_->bytes.mid(d_->bodyStart);
    body.replace('\r', QByteArray());
    while (body.endsWith('\n'))
        body.chop(1);
    hash.addData(body);
    return "sha256:" + hash.result().toHex();
}

QByteArray Message::formerIdentity() const
{
    const char *id = g_mime_message_get_message_id(d_->head.get());
    if (id && *id)
        return QByteArray();
    // The earlier release let the library cut the mbox, which kept one line end.
    ParserSetup setup;
    const GObjectPtr<GMimeMessage> message = parseBytes(d_->fromMbox ? d_->bytes + '\n' : d_->bytes, setup);
    if (!message)
        return QByteArray();
    const GCharPtr whole(g_mime_object_to_string(GMIME_OBJECT(message.get()), nullptr));
    return "sha256:" + QCryptographicHash::hash(QByteArray(whole.get()), QCryptographicHash::Sha256).toHex();
}

std::optional<qint64> Message::date() const
{
    GDateTime *date = g_mime_message_get_date(d_->head.get());
    if (!date)
        return std::nullopt;
    return g_date_time_to_unix(date);
}

std::optional<joining::MailDateTime> Message::writtenDate() const
{
    GDateTime *date = g_mime_message_get_date(d_->head.get());
    if (!date)
        return std::nullopt;
    return joining::MailDateTime{
        QDate(g_date_time_get_year(date), g_date_time_get_month(date), g_date_time_get_day_of_month(date)),
        QTime(g_date_time_get_hour(date), g_date_time_get_minute(date), g_date_time_get_second(date))};
}

const QStringList &Message::damage() const
{
    d_->build();
    return d_->damage;
}

QByteArray Message::text(qsizetype *undecodable) const
{
    d_->build();
    if (!d_->whole)
        throw MailboxFailure{d_->buildProblem};
    GMimeObject *body = g_mime_message_get_mime_part(d_->whole.get());
    GMimeObject *part = body ? findTextPart(body, "html") : nullptr;
    const bool html = part != nullptr;
    if (!part && body)
        part = findTextPart(body, "plain");
    if (!part) {
        // Damage that hid the text stops the mail being read; any other damage does not.
        if (!d_->damage.isEmpty())
            throw MailboxFailure{d_->damage.join(QStringLiteral("; "))};
        return QByteArray();
    }
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return QByteArray();

    const GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
    const GObjectPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
    addFilter(filtered.get(), g_mime_filter_unix2dos_new(TRUE));
    // Decodes quoted-printable and base64 on the way into the filter.
    if (g_mime_data_wrapper_write_to_stream(content, filtered.get()) < 0 || g_mime_stream_flush(filtered.get()) < 0)
        throw MailboxFailure{QStringLiteral("the text part cannot be decoded")};
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    const QByteArray decoded =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
    const char *charset = g_mime_object_get_content_type_parameter(part, "charset");
    QByteArray text;
    if (charset && *charset) {
        qsizetype bad = 0;
        const std::optional<QString> unicode = decodeCharset(decoded, charset, bad);
        if (!unicode)
            throw MailboxFailure{QStringLiteral("unknown charset ") + QString::fromUtf8(charset)};
        if (undecodable)
            *undecodable = bad;
        text = cp1250::fromUnicode(*unicode);
    } else {
        // Without a charset the text should be ASCII; 8-bit text is taken as UTF-8 when it
        // is valid UTF-8, else as Windows-1250 as it stands.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString unicode = utf8(decoded);
        text = utf8.hasError() ? QByteArray(decoded.constData(), decoded.size()) : cp1250::fromUnicode(unicode);
    }
    return html ? bodyContent(text) : text;
}

namespace {

std::unique_ptr<Message> buildMessage(const QByteArray &bytes, qint64 base, QString &problem, bool fromMbox = false)
{
    auto impl = std::make_unique<Message::Impl>();
    impl->bytes = bytes;
    impl->base = base;
    impl->fromMbox = fromMbox;
    impl->bodyStart = headerEnd(bytes);
    if (linesBeginning(bytes.left(impl->bodyStart), 0, "", kMaxHeaderLines + 1) > kMaxHeaderLines) {
        problem = QStringLiteral("a header of more than %1 lines; the message is not read").arg(kMaxHeaderLines);
        return nullptr;
    }
    ParserSetup setup;
    impl->head = parseBytes(bytes.left(impl->bodyStart), setup);
    if (!impl->head) {
        problem = QStringLiteral("the message cannot be parsed (no header at its start)");
        return nullptr;
    }
    if (g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(impl->head.get()))) == 0) {
        problem = QStringLiteral("the message has no header fields");
        return nullptr;
    }
    return std::make_unique<Message>(std::move(impl));
}

QString kindName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

// Opens a regular file for reading; what is none is refused before it is opened, and
// the open itself cannot block.
int openRegular(const QString &path, struct stat &st)
{
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        throw MailboxFailure{errno == ENOENT ? QStringLiteral("no such file or directory") : errnoText(errno)};
    if (!S_ISREG(st.st_mode))
        throw MailboxFailure{QStringLiteral("not a regular file or a directory (") + kindName(st.st_mode) +
                             QLatin1Char(')')};
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw MailboxFailure{errnoText(errno)};
    // The name may have changed between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw MailboxFailure{QStringLiteral("not a regular file or a directory")};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

struct FileHandle {
    int fd = -1;
    ~FileHandle()
    {
        if (fd >= 0)
            ::close(fd); // releases the fcntl lock too
    }
};

bool dotLockHeld(const QByteArray &lockName)
{
    struct stat st;
    if (::lstat(lockName.constData(), &st) != 0)
        return false;
    return ::time(nullptr) - st.st_mtime < kStaleDotLockSeconds;
}

// Waits for a delivery to finish: the dot-lock gone, and the shared fcntl lock taken.
void lockForReading(const QString &path, int fd)
{
    const QByteArray lockName = QFile::encodeName(path) + ".lock";
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (!dotLockHeld(lockName)) {
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &lock) == 0)
                return;
            if (errno != EACCES && errno != EAGAIN)
                return; // a file system without locks: read as before
            if (waited.elapsed() >= kLockWaitMs)
                throw MailboxFailure{QStringLiteral("a mail program is writing the mailbox (it holds its lock); "
                                                    "try again later")};
        } else if (waited.elapsed() >= kLockWaitMs) {
            throw MailboxFailure{QStringLiteral("a mail program is writing the mailbox (") +
                                 QFile::decodeName(lockName) + QStringLiteral(" exists); try again later")};
        }
        QThread::msleep(50);
    }
}

bool changedSince(int fd, const struct stat &before)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return true;
    return now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

ReadOutcome readMbox(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    ReadOutcome outcome;
    struct stat st;
    FileHandle handle{openRegular(path, st)};
    lockForReading(path, handle.fd);
    if (::fstat(handle.fd, &st) != 0)
        throw MailboxFailure{errnoText(errno)};
    const qint64 total = st.st_size;
    QFile file;
    if (!file.open(handle.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw MailboxFailure{file.errorString()};
    // Only what was there when the reading began: a message appended meanwhile waits.
    MboxSplitter splitter(file, total);
    int number = 0;
    while (const std::optional<MboxPiece> piece = splitter.next()) {
        Position position;
        position.number = ++number;
        position.offset = piece->offset;
        if (piece->atEnd && changedSince(handle.fd, st)) {
            outcome.problems.append({position, QStringLiteral("the mailbox changed while it was read, and this "
                                                              "last mail may still be arriving; it is left for "
                                                              "the next import")});
            break;
        }
        QString problem;
        const std::unique_ptr<Message> message =
            buildMessage(piece->ownBytes(), piece->offset + piece->fromLine.size(), problem, true);
        if (!message) {
            outcome.problems.append({position, problem});
        } else if (!visit(*message, position)) {
            outcome.stopped = true;
            break;
        }
        if (progress && !progress(splitter.position(), total)) {
            outcome.stopped = true;
            break;
        }
    }
    if (!splitter.leadIsBlank())
        throw MailboxFailure{QStringLiteral("not an mbox file (no \"From \" line at its start)")};
    return outcome;
}

QStringList maildirFiles(const QString &path)
{
    QStringList files;
    for (const char *sub : {"cur", "new"}) {
        // Every name but the dot files: what is not a regular file is refused on its
        // own, so that it is named rather than left out unseen.
        const QDir dir(QDir(path).filePath(QLatin1String(sub)));
        for (const QString &name : dir.entryList(QDir::Files | QDir::System, QDir::Name))
            files.append(QLatin1String(sub) + QLatin1Char('/') + name);
    }
    return files;
}

std::unique_ptr<Message> readMaildirMessage(const QString &root, const QString &file, QString &problem)
{
    try {
        struct stat st;
        FileHandle handle{openRegular(QDir(root).filePath(file), st)};
        QFile in;
        if (!in.open(handle.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw MailboxFailure{in.errorString()};
        const QByteArray bytes = in.readAll();
        return buildMessage(bytes, 0, problem);
    } catch (const MailboxFailure &failure) {
        problem = failure.description;
        return nullptr;
    }
}

ReadOutcome readMaildir(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    ReadOutcome outcome;
    const QStringList files = maildirFiles(path);
    const qint64 total = 2 * files.size();

    // A first pass reads only the dates, so that the messages need not stay in memory.
    struct Entry {
        qint64 when;
        QString file;
    };
    QList<Entry> entries;
    for (const QString &file : files) {
        QString problem;
        const std::unique_ptr<Message> message = readMaildirMessage(path, file, problem);
        // A message that cannot be read is reported in the second pass, after the dated ones.
        const std::optional<qint64> when = message ? message->date() : std::nullopt;
        entries.append({when.value_or(std::numeric_limits<qint64>::max()), file});
        if (progress && !progress(entries.size(), total)) {
            outcome.stopped = true;
            return outcome;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.when < b.when; });

    int number = 0;
    for (const Entry &entry : std::as_const(entries)) {
        Position position;
        position.number = ++number;
        position.file = entry.file;
        QString problem;
        const std::unique_ptr<Message> message = readMaildirMessage(path, entry.file, problem);
        if (!message) {
            outcome.problems.append({position, problem});
            continue;
        }
        if (!visit(*message, position) || (progress && !progress(files.size() + number, total))) {
            outcome.stopped = true;
            break;
        }
    }
    return outcome;
}

} // namespace

std::unique_ptr<Message> parseMessage(const QByteArray &bytes)
{
    initLibrary();
    QString problem;
    std::unique_ptr<Message> message = buildMessage(bytes, 0, problem);
    if (!message)
        throw MailboxFailure{problem};
    return message;
}

bool isMailbox(const QString &path)
{
    const textfile::FileKind kind = textfile::kindOf(path);
    if (kind != textfile::FileKind::Regular)
        return kind != textfile::FileKind::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Blank lines may stand before the first "From " line.
    char c = 0;
    while (file.getChar(&c)) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c == 'F' && file.read(4) == "rom ";
    }
    return false;
}

ReadOutcome readMailbox(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    initLibrary();
    switch (textfile::kindOf(path)) {
    case textfile::FileKind::Missing: throw MailboxFailure{QStringLiteral("no such file or directory")};
    case textfile::FileKind::Directory:
        if (!QFileInfo(QDir(path).filePath(QStringLiteral("cur"))).isDir() &&
            !QFileInfo(QDir(path).filePath(QStringLiteral("new"))).isDir())
            throw MailboxFailure{QStringLiteral("not a Maildir (no cur or new directory)")};
        return readMaildir(path, visit, progress);
    default: return readMbox(path, visit, progress);
    }
}

} // namespace mailbox
