#pragma once
// The lead of the box that reports a failed or lost output device, in the platform's
// words, as the tests expect it.

#include <QString>

namespace varnel::testing {

#ifdef Q_OS_WIN
inline const QString kSoundcardErrorLead =
    QStringLiteral("Soundcard Error! The system message returned by Windows was: \n");
#else
inline const QString kSoundcardErrorLead =
    QStringLiteral("Soundcard Error! The system message returned by the system was: \n");
#endif

} // namespace varnel::testing
