#include "generator/settings/settingsstore.h"

#include <QFile>
#include <QVariant>

#include <limits>

namespace varnel::settings {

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
    m_written.insert(name, value);
}

bool QSettingsStore::flush()
{
    // Qt reports a file it could not parse when it reads it, and a save would merge the
    // values into what it made of it; the unreadable file is kept for a look instead.
    if (m_settings->status() == QSettings::FormatError &&
        m_settings->format() == QSettings::IniFormat)
        setAsideAndStartAfresh();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

void QSettingsStore::setAsideAndStartAfresh()
{
    const QString path = m_settings->fileName();
    const QString aside = path + QStringLiteral(".bad");
    QFile::remove(aside);
    QFile::rename(path, aside);
    // The old object writes what it holds as it goes; the fresh file starts from nothing.
    m_settings.reset();
    QFile::remove(path);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    for (auto value = m_written.cbegin(); value != m_written.cend(); ++value)
        m_settings->setValue(value.key(), value.value());
}

QString QSettingsStore::location() const
{
    return m_settings->fileName();
}

} // namespace varnel::settings
