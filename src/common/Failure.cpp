/*
 * Builds failures and their message; as() returns a copy that keeps the reason and the error
 * number under a new action and object.
 */
#include "common/Failure.h"

#include <utility>

namespace common {

Failure::Failure(QString d, int n) : description(std::move(d)), number(n) {}

Failure::Failure(QString dg, QString o, QString d, int n)
    : doing(std::move(dg)), object(std::move(o)), description(std::move(d)), number(n)
{
}

Failure Failure::as(QString dg, QString o) const
{
    return Failure(std::move(dg), std::move(o), description, number);
}

QString Failure::text() const
{
    // Only doing decides: without it an object that is set is left out.
    if (doing.isEmpty())
        return description;
    return doing + QLatin1Char(' ') + object + QStringLiteral(": ") + description;
}

} // namespace common
