#include "settingsstore.h"

#include <QVariant>

#include <limits>

namespace {

const QString kOrganisation = QStringLiteral("Kellwick");
const QString kApplication = QStringLiteral("Varnel Generator");

std::unique_ptr<QSettings> openNative()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::Registry32Format, QSettings::SystemScope,
                                       kOrganisation, kApplication);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation,
                                       kApplication);
#endif
}

bool fitsInt32(qlonglong value)
{
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

QSettingsStore::QSettingsStore() : m_settings(openNative()) {}

QSettingsStore::QSettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

bool QSettingsStore::valueExists(const QString& name) const
{
    return m_settings->contains(name);
}

std::optional<std::int32_t> QSettingsStore::readInteger(const QString& name) const
{
    const QVariant value = m_settings->value(name);
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong number = value.toLongLong(&ok);
        if (ok && fitsInt32(number))
            return static_cast<std::int32_t>(number);
        return std::nullopt;
    }
    case QMetaType::QString:
        // An INI file keeps every value as text; there a decimal number is an integer.
        // The registry keeps types, and a text value there is not one.
        if (m_settings->format() == QSettings::IniFormat) {
            const int number = value.toString().toInt(&ok, 10);
            if (ok)
                return number;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void QSettingsStore::writeInteger(const QString& name, std::int32_t value)
{
    m_settings->setValue(name, value);
}

bool QSettingsStore::flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
