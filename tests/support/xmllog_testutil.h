#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include <QString>
#include <QtGlobal>

// Calls a function for each message of the XML layer, from whatever thread
// logs it, instead of the usual handler; other messages go on as before.
class CXmlMessageHook {
public:
    explicit CXmlMessageHook(std::function<void(const QString&)> hook)
    {
        Hook() = std::move(hook);
        Previous() = qInstallMessageHandler(&CXmlMessageHook::Handler);
    }
    ~CXmlMessageHook()
    {
        qInstallMessageHandler(Previous());
        Hook() = nullptr;
    }
    CXmlMessageHook(const CXmlMessageHook&) = delete;
    CXmlMessageHook& operator=(const CXmlMessageHook&) = delete;

private:
    static std::function<void(const QString&)>& Hook()
    {
        static std::function<void(const QString&)> hook;
        return hook;
    }
    static QtMessageHandler& Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && std::string_view(context.category) == "orvella.xml" && Hook())
            Hook()(message);
        else if (Previous())
            Previous()(type, context, message);
    }
};
