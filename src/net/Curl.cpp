/*
 * Wraps libcurl's easy handle and string list in objects that free them when they are destroyed.
 * The constructor sets the timeouts and certificate checks that each handle starts with; setTls()
 * and setLogin() add to them before a transfer, and errorText() explains a failed one.
 */
#include "net/Curl.h"

#include <QFile>

#include <mutex>

namespace net {

void InitCurl()
{
    static std::once_flag once;
    // Runs once for the process, however many threads create handles.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasy::CurlEasy()
{
    InitCurl();
    handle_ = curl_easy_init();
    if (!handle_)
        return;
    // libcurl keeps this pointer and writes to it, so the buffer must live as long as the handle.
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Keeps libcurl from using signals for timeouts, which do not suit programs with threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // A stalled server is given up after a minute without a byte.
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
}

CurlEasy::~CurlEasy()
{
    if (handle_)
        curl_easy_cleanup(handle_);
}

void CurlEasy::setTls(const QString &caFile)
{
    if (!caFile.isEmpty()) {
        const QByteArray path = QFile::encodeName(caFile);
        curl_easy_setopt(handle_, CURLOPT_CAINFO, path.constData()); // libcurl copies it
    }
}

void CurlEasy::setLogin(const QByteArray &user, const QByteArray &password)
{
    curl_easy_setopt(handle_, CURLOPT_USERNAME, user.constData());
    // A null password leaves the option unset; an empty one that is not null is sent to libcurl.
    if (!password.isNull())
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, password.constData());
}

QString CurlEasy::errorText(CURLcode code) const
{
    // The buffer's text is more exact than the general one for the code, but it may be empty.
    if (errorBuffer_[0] != '\0')
        return QString::fromUtf8(errorBuffer_);
    return QString::fromUtf8(curl_easy_strerror(code));
}

CurlList::~CurlList()
{
    curl_slist_free_all(list_);
}

void CurlList::append(const QByteArray &item)
{
    list_ = curl_slist_append(list_, item.constData());
}

} // namespace net
