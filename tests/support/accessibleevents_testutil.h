// What a screen reader would hear of the program: the accessibility events
// it sends, each with what it names as it stood then. They are heard through
// the program's hook, right before QAccessible::updateAccessibility: Qt drops
// every event there, also for a handler installed with installUpdateHandler,
// while no assistive technology is active, which on the offscreen platform it
// never is (and so Qt's widgets make no events of their own here).
#pragma once

#include <vector>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>

#include "app/accessibleevent.h"

namespace a11ytest {

struct HeardEvent {
    QAccessible::Event type;
    const QObject* object; // the widget, also for an event of one of its items
    int child;             // the item, -1 for the widget itself
    QString name;          // of what the event names
    QAccessible::State state;
    QAccessible::State changed; // of a state change
};

class AccessibleEventRecorder {
public:
    AccessibleEventRecorder()
    {
        m_oldHook = SetAccessibleEventHook([this](QAccessibleEvent* event) { Record(event); });
    }
    ~AccessibleEventRecorder() { SetAccessibleEventHook(m_oldHook); }
    AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
    AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

    // The events of that type, of the object when one is given.
    std::vector<HeardEvent> Of(QAccessible::Event type, const QObject* object = nullptr) const
    {
        std::vector<HeardEvent> found;
        for (const HeardEvent& e : events) {
            if (e.type == type && (!object || e.object == object))
                found.push_back(e);
        }
        return found;
    }
    // The names the focus events gave, in order.
    std::vector<QString> FocusNames() const
    {
        std::vector<QString> names;
        for (const HeardEvent& e : Of(QAccessible::Focus))
            names.push_back(e.name);
        return names;
    }
    void Clear() { events.clear(); }

    std::vector<HeardEvent> events;

private:
    void Record(QAccessibleEvent* event)
    {
        HeardEvent heard{event->type(), event->object(), event->child(), {}, {}, {}};
        QAccessibleInterface* iface = event->accessibleInterface();
        if (iface) {
            heard.name = iface->text(QAccessible::Name);
            heard.state = iface->state();
            // An item's own interface: named by its widget and its place there.
            if (!heard.object) {
                if (QAccessibleInterface* parent = iface->parent()) {
                    heard.object = parent->object();
                    heard.child = parent->indexOfChild(iface);
                }
            }
        }
        if (event->type() == QAccessible::StateChanged)
            heard.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        events.push_back(heard);
    }

    AccessibleEventHook m_oldHook;
};

} // namespace a11ytest
