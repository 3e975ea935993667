#pragma once
// Where the generator keeps its output settings between runs. The window talks to
// this small interface only, so that tests can point it at a file of their own.

#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel::settings {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // True when the store holds a value of that name, of whatever type.
    virtual bool valueExists(const QString& name) const = 0;
    // The value when it exists and reads as a signed 32-bit integer; nothing otherwise.
    virtual std::optional<std::int32_t> readInteger(const QString& name) const = 0;
    virtual void writeInteger(const QString& name, std::int32_t value) = 0;
    // Pushes the written values to their permanent place; false when that failed.
    virtual bool flush() = 0;
    // Where the values are kept, for messages (a file name or a registry key); empty
    // when there is nothing to name.
    virtual QString location() const { return {}; }
};

// The store over QSettings: organisation "Kellwick", application "Varnel Generator".
// On Windows the machine-wide registry in its 32-bit view; elsewhere an INI file in
// the user's configuration folder. An INI file that cannot be read as settings would
// refuse every save: flush then keeps it beside as NAME.bad (replacing an older one)
// and writes a fresh file.
class QSettingsStore : public SettingsStore {
public:
    QSettingsStore();
    // An INI file at a chosen path (tests, portable set-ups).
    explicit QSettingsStore(const QString& iniFile);

    bool valueExists(const QString& name) const override;
    std::optional<std::int32_t> readInteger(const QString& name) const override;
    void writeInteger(const QString& name, std::int32_t value) override;
    bool flush() override;
    QString location() const override;

private:
    void setAsideAndStartAfresh();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_written; // every value written, for a fresh file
};

} // namespace varnel::settings
