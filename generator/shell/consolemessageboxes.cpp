/*
 * Writes message texts to stderr, one line each, and chooses between this and on-screen boxes by
 * the name of the Qt platform.
 */
#include "generator/shell/consolemessageboxes.h"

#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varnel::shell {

namespace {

void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool stdinIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

} // namespace

void ConsoleMessageBoxes::error(const QString& text)
{
    print(text);
}

void ConsoleMessageBoxes::notice(const QString& text)
{
    print(text);
}

void ConsoleMessageBoxes::pause(const QString& text)
{
    print(text);
    // With stdin redirected, getline would swallow a line of the piped input or wait for the other
    // end to send one.
    if (stdinIsTerminal()) {
        std::fputs("Press Enter to continue.", stderr);
        std::fflush(stderr);
        std::string ignored;
        std::getline(std::cin, ignored);
    }
}

bool hasDisplay()
{
    // The name is empty until the QGuiApplication exists, and an empty name counts as a display,
    // so ask only after creating the application.
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

std::unique_ptr<MessageBoxes> makeMessageBoxes()
{
    if (hasDisplay())
        return std::make_unique<QtMessageBoxes>();
    return std::make_unique<ConsoleMessageBoxes>();
}

} // namespace varnel::shell
