#pragma once
// The generator's version as the user sees it.

#include <QString>

namespace varnel::shell {

inline const QString kProductName = QStringLiteral("Varnel Generator");
inline const QString kVersionText = QStringLiteral("3.4");

} // namespace varnel::shell
