#pragma once
// libcurl's easy handle with the settings every transfer of the program shares:
// certificates and host names checked (against the system's CAs or a CA file the
// user names), no redirects, no proxy taken from the environment for mail or
// publishing secrets, a connect timeout, and the error text kept for the report.
// The password is set on the handle only, never in a URL, so it cannot reach a
// process list, a log or a report.
#include <QByteArray>
#include <QString>

#include <curl/curl.h>

namespace net {

// How long a connection may take to be made.
inline constexpr long kConnectTimeoutSeconds = 30;

// curl_global_init once per process, before the first handle.
void InitCurl();

class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // TLS verified against caFile when given, else the system's CAs.
    void setTls(const QString &caFile);
    void setLogin(const QByteArray &user, const QByteArray &password);

    // The last transfer's error: libcurl's own detailed text when it gave one,
    // else the text of its code.
    QString errorText(CURLcode code) const;

private:
    CURL *handle_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

// libcurl's list of strings (commands, headers), freed with the list.
class CurlList {
public:
    CurlList() = default;
    ~CurlList();
    CurlList(const CurlList &) = delete;
    CurlList &operator=(const CurlList &) = delete;
    void append(const QByteArray &item);
    curl_slist *get() const { return list_; }

private:
    curl_slist *list_ = nullptr;
};

} // namespace net
