#include "mailbox/MailboxReader.h"

#include "common/Cp1250.h"
#include "mailbox/GObjectPtr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace mailbox {

namespace {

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

QString errorText(GError *error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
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
        QString line = what + QStringLiteral(" at byte ") + QString::number(offset);
        if (item && *item)
            line += QStringLiteral(" (") + QString::fromUtf8(item) + QLatin1Char(')');
        static_cast<ParserSetup *>(self)->damage.append(line);
    }
};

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
    GMimeContentType *type = g_mime_object_get_content_type(object);
    return type && g_mime_content_type_is_type(type, "text", subtype) ? object : nullptr;
}

void addFilter(GMimeStream *filtered, GMimeFilter *filter)
{
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), filter);
    g_object_unref(filter);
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
    GObjectPtr<GMimeMessage> message;
    QList<Field> fields;
    QStringList damage;
};

Message::Message(std::unique_ptr<Impl> impl) : d_(std::move(impl))
{
    GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(d_->message.get()));
    const int count = g_mime_header_list_get_count(headers);
    d_->fields.reserve(count);
    for (int i = 0; i < count; ++i) {
        GMimeHeader *header = g_mime_header_list_get_header_at(headers, i);
        const char *value = g_mime_header_get_value(header);
        d_->fields.append({QByteArray(g_mime_header_get_name(header)), value ? headerValue(value) : QByteArray()});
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
    const char *id = g_mime_message_get_message_id(d_->message.get());
    if (id && *id)
        return QByteArray(id);
    const GCharPtr whole(g_mime_object_to_string(GMIME_OBJECT(d_->message.get()), nullptr));
    return "sha256:" + QCryptographicHash::hash(QByteArray(whole.get()), QCryptographicHash::Sha256).toHex();
}

std::optional<qint64> Message::date() const
{
    GDateTime *date = g_mime_message_get_date(d_->message.get());
    if (!date)
        return std::nullopt;
    return g_date_time_to_unix(date);
}

const QStringList &Message::damage() const
{
    return d_->damage;
}

std::optional<QByteArray> Message::text(QString &reason) const
{
    GMimeObject *body = g_mime_message_get_mime_part(d_->message.get());
    GMimeObject *part = body ? findTextPart(body, "html") : nullptr;
    if (!part && body)
        part = findTextPart(body, "plain");
    if (!part)
        return QByteArray();
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return QByteArray();

    const GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
    const GObjectPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
    const char *charset = g_mime_object_get_content_type_parameter(part, "charset");
    // UTF-8 goes to Qt as it stands: its decoder is faster than a round through iconv.
    const bool utf8Text = charset && g_ascii_strcasecmp(g_mime_charset_canon_name(charset), "UTF-8") == 0;
    if (charset && *charset && !utf8Text) {
        GMimeFilter *convert = g_mime_filter_charset_new(charset, "UTF-8");
        if (!convert) {
            reason = QStringLiteral("unknown charset ") + QString::fromUtf8(charset);
            return std::nullopt;
        }
        addFilter(filtered.get(), convert);
    }
    addFilter(filtered.get(), g_mime_filter_unix2dos_new(TRUE));
    // Decodes quoted-printable and base64 on the way into the filters.
    if (g_mime_data_wrapper_write_to_stream(content, filtered.get()) < 0 || g_mime_stream_flush(filtered.get()) < 0) {
        reason = QStringLiteral("the text part cannot be decoded");
        return std::nullopt;
    }
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    const QByteArray decoded =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
    if (charset && *charset)
        return cp1250::fromUnicode(QString::fromUtf8(decoded));
    // Without a charset the text should be ASCII; 8-bit text is taken as UTF-8 when it
    // is valid UTF-8, else as Windows-1250 as it stands.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(decoded);
    if (!utf8.hasError())
        return cp1250::fromUnicode(text);
    return QByteArray(decoded.constData(), decoded.size());
}

namespace {

GObjectPtr<GMimeStream> openForReading(const QString &path)
{
    GError *raw = nullptr;
    GObjectPtr<GMimeStream> stream(g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &raw));
    const GErrorPtr error(raw);
    if (!stream)
        throw MailboxFailure{errorText(error.get())};
    return stream;
}

std::unique_ptr<Message> buildMessage(GMimeParser *parser, ParserSetup &setup)
{
    setup.damage.clear();
    auto impl = std::make_unique<Message::Impl>();
    impl->message.reset(g_mime_parser_construct_message(parser, setup.options));
    if (!impl->message)
        return nullptr;
    impl->damage = setup.damage;
    return std::make_unique<Message>(std::move(impl));
}

ReadOutcome readMbox(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    ReadOutcome outcome;
    const qint64 total = QFileInfo(path).size();
    const GObjectPtr<GMimeStream> stream = openForReading(path);
    ParserSetup setup;
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
    int number = 0;
    while (!g_mime_parser_eos(parser.get())) {
        Position position;
        position.number = ++number;
        const std::unique_ptr<Message> message = buildMessage(parser.get(), setup);
        position.offset = g_mime_parser_get_mbox_marker_offset(parser.get());
        if (!message) {
            if (number == 1 && total > 0)
                throw MailboxFailure{QStringLiteral("not an mbox file (no \"From \" line at its start)")};
            if (position.offset < 0)
                position.offset = g_mime_parser_tell(parser.get());
            outcome.problems.append({position, QStringLiteral("the message cannot be parsed")});
            break; // the parser cannot find the next message after a failure
        }
        if (!visit(*message, position) ||
            (progress && !progress(std::max<qint64>(0, g_mime_parser_tell(parser.get())), total))) {
            outcome.stopped = true;
            break;
        }
    }
    return outcome;
}

QStringList maildirFiles(const QString &path)
{
    QStringList files;
    for (const char *sub : {"cur", "new"}) {
        const QDir dir(QDir(path).filePath(QLatin1String(sub)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files.append(QLatin1String(sub) + QLatin1Char('/') + name);
    }
    return files;
}

std::unique_ptr<Message> readMaildirMessage(const QString &root, const QString &file, ParserSetup &setup,
                                            QString &problem)
{
    try {
        const GObjectPtr<GMimeStream> stream = openForReading(QDir(root).filePath(file));
        const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        std::unique_ptr<Message> message = buildMessage(parser.get(), setup);
        if (!message)
            problem = QStringLiteral("the message cannot be parsed");
        return message;
    } catch (const MailboxFailure &failure) {
        problem = failure.reason;
        return nullptr;
    }
}

ReadOutcome readMaildir(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    ReadOutcome outcome;
    const QStringList files = maildirFiles(path);
    const qint64 total = 2 * files.size();
    ParserSetup setup;

    // A first pass reads only the dates, so that the messages need not stay in memory.
    struct Entry {
        qint64 when;
        QString file;
    };
    QList<Entry> entries;
    for (const QString &file : files) {
        QString problem;
        const std::unique_ptr<Message> message = readMaildirMessage(path, file, setup, problem);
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
        const std::unique_ptr<Message> message = readMaildirMessage(path, entry.file, setup, problem);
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

std::unique_ptr<Message> parseMessage(const QByteArray &bytes, QString &problem)
{
    initLibrary();
    ParserSetup setup;
    const GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    std::unique_ptr<Message> message = buildMessage(parser.get(), setup);
    if (!message)
        problem = QStringLiteral("the message cannot be parsed");
    return message;
}

bool isMailbox(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "From ";
}

ReadOutcome readMailbox(const QString &path, const Visitor &visit, const ProgressCallback &progress)
{
    initLibrary();
    const QFileInfo info(path);
    if (info.isDir()) {
        if (!QFileInfo(QDir(path).filePath(QStringLiteral("cur"))).isDir() &&
            !QFileInfo(QDir(path).filePath(QStringLiteral("new"))).isDir())
            throw MailboxFailure{QStringLiteral("not a Maildir (no cur or new directory)")};
        return readMaildir(path, visit, progress);
    }
    if (!info.exists())
        throw MailboxFailure{QStringLiteral("no such file or directory")};
    return readMbox(path, visit, progress);
}

} // namespace mailbox
