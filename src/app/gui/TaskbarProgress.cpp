#include "app/gui/TaskbarProgress.h"

#include "app/gui/ProgramIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

namespace {

// The session bus's address as the environment gives it; empty without one.
// (Not QDBusConnection::sessionBus(): without an address that would try to
// start a bus of its own, and it keeps the first bus for the process's life.)
QString SessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // The per-user bus of a systemd session.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return {};
}

// A connection to the session bus of that address, named after it; empty when
// there is none.
QString ConnectedBus()
{
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return {};
    const QString name = QStringLiteral("calidrex-taskbar ") + address;
    if (!QDBusConnection(name).isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        if (!QDBusConnection::connectToBus(address, name).isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            return {};
        }
    }
    return name;
}

} // namespace

QString LauncherEntryAppUri()
{
    return QStringLiteral("application://") + QLatin1String(ProgramDesktopId) + QStringLiteral(".desktop");
}

TTaskbarProgress::TTaskbarProgress()
    : bus_(ConnectedBus())
{
}

TTaskbarProgress::~TTaskbarProgress()
{
    SetProgressState(TTaskbarProgressState::None);
}

void TTaskbarProgress::SetProgressState(TTaskbarProgressState state)
{
    state_ = state;
    Send();
}

void TTaskbarProgress::SetProgressValue(int value)
{
    value_ = std::clamp(value, 0, ProgressMaxValue);
    Send();
}

void TTaskbarProgress::Send()
{
    const bool visible = state_ != TTaskbarProgressState::None;
    const double fraction = ProgressMaxValue > 0 ? double(value_) / ProgressMaxValue : 0.0;
    if (bus_.isEmpty() || (visible == sentVisible_ && fraction == sentFraction_))
        return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/calidrex"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << LauncherEntryAppUri()
           << QVariantMap{{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), visible}};
    // A bus that went away takes nothing; the run goes on without the button's bar.
    if (!QDBusConnection(bus_).send(update))
        qInfo("Taskbar progress: the session bus took no update");
    sentVisible_ = visible;
    sentFraction_ = fraction;
}
