/*
 * Builds two radio submenus and a check item, and translates between their checked state and
 * engine values. The menu items are the only store: a radio item carries its value as an integer
 * in its data, the getters read the checked item of their group, and the setters check the item
 * whose value matches. The constructor checks an item in both groups, which the getters depend on.
 */
#include "generator/shell/outputoptions.h"

#include "generator/settings/persistentsettings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace varnel::shell {

namespace {

using engine::OutputChannels;

QAction* radioItem(QMenu* menu, QActionGroup* group, const QString& name, const QString& caption,
                   int value)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setData(value);
    group->addAction(item);
    return item;
}

// Checking one item unchecks the others, since a QActionGroup is exclusive by default. A value
// that no item carries falls through to the item added first, so the order of creation decides the
// fallback: Mono for the channels.
void checkValue(QActionGroup* group, int value)
{
    const QList<QAction*> items = group->actions();
    for (QAction* item : items) {
        if (item->data().toInt() == value) {
            item->setChecked(true);
            return;
        }
    }
    items.front()->setChecked(true);
}

} // namespace

OutputOptionsMenus::OutputOptionsMenus(QMenu& tools, QObject* parent)
    : QObject(parent), m_ramps(new QActionGroup(this)), m_channels(new QActionGroup(this))
{
    QMenu* ramps = tools.addMenu(tr("Soft Start and Stop"));
    ramps->setObjectName(QStringLiteral("SoftStartAndStop1"));
    for (const std::int32_t ms : settings::kRampTimes) {
        // A time of 0 gives an item named Ramp0 with the caption Off.
        radioItem(ramps, m_ramps, QStringLiteral("Ramp%1").arg(ms),
                  ms == 0 ? tr("Off") : tr("%1 ms").arg(ms), ms);
    }
    m_channelsMenu = tools.addMenu(tr("Output Channels"));
    m_channelsMenu->setObjectName(QStringLiteral("OutputChannels1"));
    const struct {
        const char* name;
        QString caption;
        OutputChannels channels;
    } items[] = {{"ChannelsMono", tr("Mono"), OutputChannels::Mono},
                 {"ChannelsBoth", tr("Both Channels"), OutputChannels::Both},
                 {"ChannelsLeft", tr("Left Only"), OutputChannels::Left},
                 {"ChannelsRight", tr("Right Only"), OutputChannels::Right},
                 {"ChannelsInverted", tr("Both, Right Inverted"), OutputChannels::Inverted}};
    for (const auto& item : items) {
        radioItem(m_channelsMenu, m_channels, QString::fromLatin1(item.name), item.caption,
                  static_cast<int>(item.channels));
    }
    m_exactLength = tools.addAction(tr("Exact Tone Length"));
    m_exactLength->setObjectName(QStringLiteral("ExactToneLength1"));
    m_exactLength->setCheckable(true);
    m_exactLength->setStatusTip(
        tr("Play each tone for exactly its duration: its last buffer only up to its end, "
           "without holding its last sample, and a tone shorter than a buffer too"));
    // Until an item is checked, checkedAction() returns null, and RampTime() and Channels() use it
    // untested; so both groups need their choice before the constructor ends.
    setRampTime(0);
    setChannels(OutputChannels::Mono);
}

std::int32_t OutputOptionsMenus::RampTime() const
{
    return m_ramps->checkedAction()->data().toInt();
}

void OutputOptionsMenus::setRampTime(std::int32_t milliseconds)
{
    checkValue(m_ramps, milliseconds);
}

OutputChannels OutputOptionsMenus::Channels() const
{
    return static_cast<OutputChannels>(m_channels->checkedAction()->data().toInt());
}

void OutputOptionsMenus::setChannels(OutputChannels channels)
{
    checkValue(m_channels, static_cast<int>(channels));
}

bool OutputOptionsMenus::ExactLength() const
{
    return m_exactLength->isChecked();
}

void OutputOptionsMenus::setExactLength(bool exact)
{
    m_exactLength->setChecked(exact);
}

void OutputOptionsMenus::setChannelsEnabled(bool enabled)
{
    // The ramp submenu is left alone, so its time can still be chosen while these two are
    // disabled.
    m_channelsMenu->setEnabled(enabled);
    m_exactLength->setEnabled(enabled);
}

} // namespace varnel::shell
