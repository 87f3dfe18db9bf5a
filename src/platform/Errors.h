#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// A failure the user is told about: its message is the Portuguese text the handler shows.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The silent stop: the code that raised it has already told the user why.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Abort"; }
};

// A settings file that cannot be read or written.
class SettingsError : public Error
{
public:
    using Error::Error;
};
