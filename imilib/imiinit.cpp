#include "imilib/imiinit.h"

#include <atomic>
#include <mutex>
#include <string>

#include <QLoggingCategory>
#include <exiv2/exiv2.hpp>

#include "imilib/imiwritehelper.h"
#include "imilib/xmppropertymap.h"

namespace IMILib {

namespace {

// Exiv2's warnings about odd but readable files (unknown maker-note
// directories, unexpected next pointers) are many and harmless: they are
// information, shown only when asked for (QT_LOGGING_RULES="orvella.exiv2.info=true").
Q_LOGGING_CATEGORY(lcImiLib, "orvella.imilib", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExiv2, "orvella.exiv2", QtWarningMsg)

void DefaultSink(ImiLogLevel level, std::string_view source, std::string_view message)
{
    const QString text = QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size())) +
                         QStringLiteral(": ") +
                         QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    const QLoggingCategory& category = source == "Exiv2" ? lcExiv2() : lcImiLib();
    switch (level) {
    case ImiLogLevel::Debug:
        qCDebug(category).noquote() << text;
        break;
    case ImiLogLevel::Info:
        qCInfo(category).noquote() << text;
        break;
    case ImiLogLevel::Warning:
        qCWarning(category).noquote() << text;
        break;
    case ImiLogLevel::Error:
        qCCritical(category).noquote() << text;
        break;
    }
}

std::atomic<ImiLogSink> g_sink{nullptr};

// Exiv2 registers XMP namespaces with the XMP toolkit under this lock.
std::mutex g_namespaceLock;

void LockNamespaces(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

void Exiv2LogHandler(int level, const char* message)
{
    ImiLogLevel ours = ImiLogLevel::Debug;
    switch (level) {
    case Exiv2::LogMsg::info:
        ours = ImiLogLevel::Debug;
        break;
    case Exiv2::LogMsg::warn:
        ours = ImiLogLevel::Info;
        break;
    case Exiv2::LogMsg::error:
        ours = ImiLogLevel::Warning;
        break;
    default:
        break;
    }
    std::string_view text = message ? message : "";
    // Exiv2 ends its messages with a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    ImiLogMessage(ours, "Exiv2", text);
}

} // namespace

void ImiLibInitialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(Exiv2LogHandler);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        if (!Exiv2::XmpParser::initialize(LockNamespaces, &g_namespaceLock))
            ImiLogMessage(ImiLogLevel::Error, "Exiv2", "the XMP toolkit could not be initialised");
        if (!ImiIsXmpDecodeSerialized())
            ImiLogMessage(ImiLogLevel::Error, "Exiv2", "the XMP decoder could not be found");
        FillXmpPropertyMaps();
        // Now, while the program is small: see imiwritehelper.h.
        ImiStartWriteHelper();
    });
}

void ImiLogMessage(ImiLogLevel level, std::string_view source, std::string_view message)
{
    const ImiLogSink sink = g_sink.load();
    (sink ? sink : DefaultSink)(level, source, message);
}

ImiLogSink SetImiLogSink(ImiLogSink sink)
{
    return g_sink.exchange(sink);
}

} // namespace IMILib
