#pragma once
// The one way the engine fails: what could not be done, on what, and why. Every error
// the engine throws derives from Failure, and a result that can fail holds one
// (std::optional<Failure>) instead of a text of its own, so that a caller reports any
// failure the same way.
#include <QString>

#include <exception>

namespace common {

struct Failure : std::exception {
    QString doing;       // what could not be done ("Cannot read mailbox"); may be empty
    QString object;      // what it was done on: a path, a mailbox, a server's address
    QString description; // why, in the user's words
    int number = 0;      // the platform's error number, when there is one

    Failure() = default;
    explicit Failure(QString description, int number = 0);
    Failure(QString doing, QString object, QString description, int number = 0);
    // The same failure told as what could not be done on object.
    Failure as(QString doing, QString object) const;

    // "doing object: description", or the description alone when nothing is done.
    QString text() const;
    const char *what() const noexcept override { return "failure"; }
};

} // namespace common
