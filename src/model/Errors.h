#pragma once
// Exception types of the program. Expected failures (a file that cannot be
// read or written, a stream that ends early) are thrown as these and caught at
// the command boundary, which shows what().
#include <QString>
#include <stdexcept>

namespace orv {

class TOrvError : public std::runtime_error {
public:
    explicit TOrvError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A stream that ends before the data it announces, or a count that cannot fit.
class TStreamReadError : public TOrvError {
public:
    using TOrvError::TOrvError;
};

// A file that cannot be opened, read, written or committed.
class TFileError : public TOrvError {
public:
    using TOrvError::TOrvError;
};

} // namespace orv
