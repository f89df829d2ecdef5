#include "app/atspisignals.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

// Qt's bridge names its connection to the accessibility bus so, and gives an
// accessible object this path followed by its Qt id.
constexpr char kBridgeConnection[] = "a11y";
constexpr char kObjectPathPrefix[] = "/org/a11y/atspi/accessible/";

// An object as AT-SPI refers to it: its bus name and its path.
struct AtSpiObjectReference {
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(AtSpiObjectReference)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const AtSpiObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtSpiObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

void SendAtSpiStateChanged(QAccessibleInterface* item, const char* state, bool value)
{
    if (!item || !QAccessible::isActive())
        return;
    QDBusConnection bus(QString::fromLatin1(kBridgeConnection));
    if (!bus.isConnected())
        return;
    static const QMetaType registered = qDBusRegisterMetaType<AtSpiObjectReference>();
    (void)registered;
    const QString path =
        QString::fromLatin1(kObjectPathPrefix) + QString::number(QAccessible::uniqueId(item));
    // As the bridge sends its own state changes: the state, its value, 0, the
    // object itself, and no further properties.
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    const AtSpiObjectReference self{bus.baseService(), QDBusObjectPath(path)};
    signal << QString::fromLatin1(state) << int(value ? 1 : 0) << 0
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(self))) << QVariantMap();
    bus.send(signal);
}
